/*
 * Gets zlib's verdict on a stream on whichever thread begins first, the caller's or a global
 * queue's. Both sides race with a compare-exchange to move a shared Aside's state away from
 * waiting, so the check runs exactly once. A caller that loses the race waits on the atomic until
 * the queue's thread marks it done.
 */
#include "platform/graphics/ZlibStreamVerdict.h"

#include <atomic>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Processors.h"
#include "platform/graphics/ZlibStreamCheck.h"

namespace platform {

struct ZlibStreamVerdict::Aside {
    // waiting then running then done when the queue's thread wins; waiting then claimed when the
    // caller wins, and the queued task then does nothing.
    enum : int { waiting, running, claimed, done };
    std::atomic<int> state { waiting };
    bool taken { false };  // written before `state` turns `done`
};

ZlibStreamVerdict::ZlibStreamVerdict(std::span<const std::uint8_t> stream, std::size_t size)
    : m_stream(stream), m_size(size) {
    if (stream.size() < checkedAsideFrom || usableProcessors() < 2) {
        return;
    }
    m_aside = std::make_shared<Aside>();
    DispatchQueue::global()->async([aside = m_aside, stream, size] {
        int expected = Aside::waiting;
        if (aside->state.compare_exchange_strong(expected, Aside::running)) {
            aside->taken = zlib_stream_check::takenByZlib(stream, size);
            aside->state.store(Aside::done);
            aside->state.notify_all();
        }
    });
}

ZlibStreamVerdict::~ZlibStreamVerdict() {
    static_cast<void>(taken());  // no thread may read the stream once it is gone
}

bool ZlibStreamVerdict::taken() {
    if (m_taken) {
        return *m_taken;
    }
    int expected = Aside::waiting;
    if (!m_aside || m_aside->state.compare_exchange_strong(expected, Aside::claimed)) {
        m_taken = zlib_stream_check::takenByZlib(m_stream, m_size);
        return *m_taken;
    }
    // A loop, because an atomic wait can return without a change or can still see running.
    for (int state = m_aside->state.load(); state != Aside::done; state = m_aside->state.load()) {
        m_aside->state.wait(state);
    }
    m_taken = m_aside->taken;
    return *m_taken;
}

}  // namespace platform
