#include "platform/foundation/Timer.h"

#include <cmath>

namespace platform {

namespace {

constexpr TimeInterval kShortestInterval = 0.0001;

}  // namespace

Timer::Timer(Private, TimeInterval interval, bool repeats, Callback callback)
    : m_interval(interval > 0 ? interval : kShortestInterval),
      m_repeats(repeats),
      m_callback(std::move(callback)) {}

std::shared_ptr<Timer> Timer::scheduledTimer(TimeInterval interval, bool repeats, Callback callback) {
    auto timer = std::make_shared<Timer>(Private {}, interval, repeats, std::move(callback));
    std::lock_guard lock(timer->m_mutex);
    timer->scheduleLocked(RunLoop::main().now() + timer->m_interval);
    return timer;
}

void Timer::scheduleLocked(TimeInterval fireAt) {
    m_fireAt = fireAt;
    // Strong on purpose: the run loop keeps a scheduled timer alive until it fires or is invalidated.
    m_pending = RunLoop::main().postAt(fireAt, [self = shared_from_this()] { self->fire(); });
}

void Timer::fire() {
    Callback callback;
    {
        std::lock_guard lock(m_mutex);
        if (!m_valid) {
            return;
        }
        m_pending = 0;
        callback = std::move(m_callback);
    }
    callback(*this);
    std::lock_guard lock(m_mutex);
    if (!m_valid || !m_repeats) {
        m_valid = false;
        return;  // `callback` is released here, after the lock (declared before it)
    }
    m_callback = std::move(callback);
    // The next multiple of the interval that is still ahead.
    TimeInterval now = RunLoop::main().now();
    TimeInterval next = m_fireAt + m_interval;
    if (next <= now) {
        next += std::floor((now - next) / m_interval + 1) * m_interval;
    }
    scheduleLocked(next);
}

void Timer::invalidate() {
    Callback released;
    RunLoop::TimerId pending = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_valid) {
            return;
        }
        m_valid = false;
        pending = m_pending;
        m_pending = 0;
        released = std::move(m_callback);
    }
    // Outside the lock: cancelling drops the run loop's hold on the timer, and releasing the callback
    // may run any destructor of what it captured.
    if (pending != 0) {
        RunLoop::main().cancel(pending);
    }
}

bool Timer::isValid() const {
    std::lock_guard lock(m_mutex);
    return m_valid;
}

}  // namespace platform
