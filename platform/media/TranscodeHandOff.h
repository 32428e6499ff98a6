#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/media/LibavSupport.h"

namespace platform {

// Hands what a transcode reads from its input from one thread to the next, in the order the file holds
// it: decoded pictures, packets (the sound's for the encoding thread, or the video's for a second
// decoder), and marks where a group of pictures ends. At most `capacity` pictures wait at once (a
// decoded picture of a phone's screen is several megabytes); the reading side then waits for room.
// Packets and marks are small and never wait.
//
// One thread calls push() and finish(); one other calls pop() and stop(). Either side may end early:
// stop() makes every later push() return false at once (and wakes one that waits for room), so the
// reader ends instead of waiting for a taker that is gone.
class TranscodeHandOff {
public:
    // A picture, a packet, or neither: the end of a group of pictures.
    struct Item {
        libav::Frame picture;
        libav::Packet packet;
    };

    explicit TranscodeHandOff(std::size_t capacity) : m_capacity(capacity) {}

    // False when the taking side has stopped; the item is then dropped.
    bool push(Item item);
    // The reader has no more items: pop() returns none once the waiting ones are taken.
    void finish();

    // The next item, waiting for one; none after finish() and the last item, or after stop().
    std::optional<Item> pop();
    // The taker takes no more items: waiting items are dropped and later pushes refused.
    void stop();

private:
    std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    std::size_t m_pictures { 0 };
    bool m_finished { false };
    bool m_stopped { false };
};

}  // namespace platform
