#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/RunLoop.h"

namespace platform {

// A timer on the main run loop, one-shot or repeating, that calls its callback with itself.
//
// The run loop keeps a scheduled timer alive, and the timer keeps its
// callback (with everything the callback captures) alive until it is invalidated; a one-shot timer
// invalidates itself once its callback has returned. So a caller may drop the timer it was given and
// it still fires. A repeating timer fires at whole multiples of its interval from its start; when the
// loop was busy past one or more of them, it fires once and goes on with the next one still ahead.
// Under virtual time the timer fires as the test advances the clock.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // Schedules a timer on the main run loop that first fires `interval` seconds from now. An interval
    // of zero or less is taken as 0.1 milliseconds. Safe from any thread.
    static std::shared_ptr<Timer> scheduledTimer(TimeInterval interval, bool repeats, Callback callback);

    // Stops the timer for good and releases its callback (once the callback has returned, when it is
    // the callback itself that invalidates). Safe from any thread; a second call does nothing.
    void invalidate();
    bool isValid() const;

    TimeInterval timeInterval() const { return m_interval; }
    bool repeats() const { return m_repeats; }

    // Made only by scheduledTimer(): only the timer can make the tag.
    class Private {
        explicit Private() = default;
        friend class Timer;
    };
    Timer(Private, TimeInterval interval, bool repeats, Callback callback);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    void scheduleLocked(TimeInterval fireAt);
    void fire();

    const TimeInterval m_interval;
    const bool m_repeats;
    mutable std::mutex m_mutex;
    Callback m_callback;  // empty while the callback runs
    bool m_valid { true };
    RunLoop::TimerId m_pending { 0 };
    TimeInterval m_fireAt { 0 };
};

}  // namespace platform
