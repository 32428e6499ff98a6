#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/media/LibavSupport.h"

namespace platform {

// Hands what a transcode reads from its input to the thread that encodes it: decoded pictures and the
// sound's packets, in the order the file holds them, so the encoding side sees exactly the sequence a
// single thread would. At most `capacity` items wait at once (a decoded picture of a phone's screen is
// several megabytes); the reading side waits for room.
//
// One reading thread calls push() and finish(); one encoding thread calls pop() and stop(). Either side
// may end early: stop() makes every later push() return false at once (and wakes one that waits for
// room), so the reader ends instead of waiting for an encoder that is gone.
class TranscodeHandOff {
public:
    // Exactly one of the two is set.
    struct Item {
        libav::Frame picture;
        libav::Packet sound;
    };

    explicit TranscodeHandOff(std::size_t capacity) : m_capacity(capacity) {}

    // False when the encoding side has stopped; the item is then dropped.
    bool push(Item item);
    // The reader has no more items: pop() returns none once the waiting ones are taken.
    void finish();

    // The next item, waiting for one; none after finish() and the last item, or after stop().
    std::optional<Item> pop();
    // The encoder takes no more items: waiting items are dropped and later pushes refused.
    void stop();

private:
    std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    bool m_finished { false };
    bool m_stopped { false };
};

}  // namespace platform
