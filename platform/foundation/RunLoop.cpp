#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>

#include "platform/foundation/LaunchQuiet.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/foundation/WakeSignal.h"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The clock counts whole nanoseconds: sums of delays are then exact, so a call due after three
// one-second delays falls due in a single three-second advance, and the other way round, whatever
// the clock read when virtual time began (seconds as floating point would round differently).
using Ticks = std::int64_t;
constexpr double kTicksPerSecond = 1e9;
// About 31 years: far enough for any delay, and far from the end of the tick range.
constexpr double kLongestSeconds = 1e9;

Ticks toTicks(TimeInterval seconds) {
    if (std::isnan(seconds)) {
        return 0;
    }
    return std::llround(std::clamp(seconds, -kLongestSeconds, kLongestSeconds) * kTicksPerSecond);
}

TimeInterval toSeconds(Ticks ticks) {
    return static_cast<double>(ticks) / kTicksPerSecond;
}

// Due time and a sequence number: calls due at the same time run in scheduling order.
struct TimerKey {
    Ticks due;
    std::uint64_t sequence;
    bool operator<(const TimerKey& other) const {
        return due != other.due ? due < other.due : sequence < other.sequence;
    }
};

}  // namespace

struct RunLoop::State {
    mutable std::mutex mutex;
    // The loop's thread sleeps on it while nothing is due; it then takes `mutex` afresh (see WakeSignal).
    WakeSignal wake;
    std::deque<Task> posted;
    std::map<TimerKey, Task> timers;
    std::map<TimerId, TimerKey> timerKeys;
    std::uint64_t nextSequence { 1 };
    std::thread::id mainThread { std::this_thread::get_id() };
    bool virtualTime { false };
    Ticks virtualNow { 0 };
    SteadyClock::time_point realStart { SteadyClock::now() };
    bool stopRequested { false };
    std::shared_ptr<const Task> wakeHook;

    // A posted task, or a delayed call that is due (under virtual time one can be posted already due,
    // from another thread, while the loop waits).
    bool hasDueWorkLocked() const {
        return !posted.empty() || (!timers.empty() && timers.begin()->first.due <= nowLocked());
    }

    Ticks nowLocked() const {
        if (virtualTime) {
            return virtualNow;
        }
        return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - realStart).count();
    }
};

RunLoop::RunLoop() : m_state(std::make_unique<State>()) {}
RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    // Never destroyed: other threads may still post while the process exits.
    static RunLoop* loop = new RunLoop;  // NOLINT(cppcoreguidelines-owning-memory)
    return *loop;
}

void RunLoop::bindToCurrentThread() {
    std::lock_guard lock(m_state->mutex);
    m_state->mainThread = std::this_thread::get_id();
}

bool RunLoop::isCurrentThreadMain() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->mainThread == std::this_thread::get_id();
}

void RunLoop::post(Task task) {
    std::shared_ptr<const Task> hook;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->posted.push_back(std::move(task));
        hook = m_state->wakeHook;  // read here: the woken loop may hold the lock by the time of the call
    }
    m_state->wake.notifyAll();
    if (hook) {
        (*hook)();
    }
}

namespace {

// Adds a delayed call due at `ticks` of the clock, or that long from now; answers its id.
template <typename State>
RunLoop::TimerId addTimer(State& state, Ticks ticks, bool fromNow, RunLoop::Task task) {
    RunLoop::TimerId id = 0;
    {
        std::lock_guard lock(state.mutex);
        id = state.nextSequence++;
        TimerKey key { fromNow ? state.nowLocked() + ticks : ticks, id };
        state.timers.emplace(key, std::move(task));
        state.timerKeys.emplace(id, key);
    }
    state.wake.notifyAll();
    return id;
}

}  // namespace

RunLoop::TimerId RunLoop::postDelayed(TimeInterval delay, Task task) {
    TimerId id = addTimer(*m_state, std::max<Ticks>(0, toTicks(delay)), true, std::move(task));
    callWakeHook();
    return id;
}

RunLoop::TimerId RunLoop::postAt(TimeInterval when, Task task) {
    TimerId id = addTimer(*m_state, toTicks(when), false, std::move(task));
    callWakeHook();
    return id;
}

bool RunLoop::cancel(TimerId id) {
    std::lock_guard lock(m_state->mutex);
    auto found = m_state->timerKeys.find(id);
    if (found == m_state->timerKeys.end()) {
        return false;
    }
    m_state->timers.erase(found->second);
    m_state->timerKeys.erase(found);
    return true;
}

TimeInterval RunLoop::now() const {
    std::lock_guard lock(m_state->mutex);
    return toSeconds(m_state->nowLocked());
}

void RunLoop::setVirtualTime(bool on) {
    std::lock_guard lock(m_state->mutex);
    if (on == m_state->virtualTime) {
        return;
    }
    Ticks current = m_state->nowLocked();
    m_state->virtualTime = on;
    if (on) {
        m_state->virtualNow = current;
    } else {
        // Keep the clock continuous when going back to real time.
        m_state->realStart = SteadyClock::now() - std::chrono::duration_cast<SteadyClock::duration>(
                                                      std::chrono::nanoseconds(current));
    }
}

bool RunLoop::isVirtualTime() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->virtualTime;
}

namespace {

// Runs one task; an exception that escapes it is an uncaught exception of the main thread.
void runGuarded(const RunLoop::Task& task) {
    try {
        task();
    } catch (...) {
        handleUncaughtException(std::current_exception());
    }
}

}  // namespace

std::size_t RunLoop::runUntilIdle() {
    std::size_t ran = 0;
    for (;;) {
        Task next;
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->posted.empty()) {
                next = std::move(m_state->posted.front());
                m_state->posted.pop_front();
            } else if (!m_state->timers.empty() &&
                       m_state->timers.begin()->first.due <= m_state->nowLocked()) {
                auto first = m_state->timers.begin();
                next = std::move(first->second);
                m_state->timerKeys.erase(first->first.sequence);
                m_state->timers.erase(first);
            } else {
                break;
            }
        }
        runGuarded(next);
        ++ran;
    }
    return ran;
}

void RunLoop::advance(TimeInterval seconds) {
    Ticks target = 0;
    {
        std::lock_guard lock(m_state->mutex);
        assert(m_state->virtualTime && "advance() needs virtual time");
        target = m_state->virtualNow + std::max<Ticks>(0, toTicks(seconds));
    }
    runUntilIdle();
    for (;;) {
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->timers.empty() || m_state->timers.begin()->first.due > target) {
                m_state->virtualNow = target;
                break;
            }
            m_state->virtualNow = std::max(m_state->virtualNow, m_state->timers.begin()->first.due);
        }
        runUntilIdle();
    }
    runUntilIdle();
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
    auto deadline = SteadyClock::now() + realTimeout;
    for (;;) {
        runUntilIdle();
        if (done()) {
            return true;
        }
        std::unique_lock lock(m_state->mutex);
        if (SteadyClock::now() >= deadline) {
            break;
        }
        // `done` may also turn true through another thread that posts nothing: look again now and then.
        constexpr auto kRecheck = std::chrono::milliseconds(2);
        auto wakeAt = std::min(deadline, SteadyClock::now() + kRecheck);
        if (!m_state->virtualTime && !m_state->timers.empty()) {
            auto untilDue =
                std::chrono::nanoseconds(m_state->timers.begin()->first.due - m_state->nowLocked());
            wakeAt = std::min(
                wakeAt, SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(untilDue));
        }
        launch_quiet::end();  // the main thread rests: what waited for it may take the processors
        m_state->wake.waitLocked(lock, wakeAt, [this] { return m_state->hasDueWorkLocked(); });
    }
    runUntilIdle();
    return done();
}

void RunLoop::run() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopRequested = false;
    }
    for (;;) {
        runUntilIdle();
        std::unique_lock lock(m_state->mutex);
        if (m_state->stopRequested) {
            m_state->stopRequested = false;
            return;
        }
        if (m_state->hasDueWorkLocked()) {
            continue;
        }
        auto ready = [this] { return m_state->stopRequested || m_state->hasDueWorkLocked(); };
        launch_quiet::end();
        if (!m_state->timers.empty() && !m_state->virtualTime) {
            auto untilDue =
                std::chrono::nanoseconds(m_state->timers.begin()->first.due - m_state->nowLocked());
            m_state->wake.waitLocked(
                lock, SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(untilDue),
                ready);
        } else {
            m_state->wake.waitLocked(lock, std::nullopt, ready);
        }
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopRequested = true;
    }
    m_state->wake.notifyAll();
}

bool RunLoop::hasPendingWork() const {
    std::lock_guard lock(m_state->mutex);
    return !m_state->posted.empty() || !m_state->timers.empty();
}

std::optional<TimeInterval> RunLoop::nextDueTime() const {
    std::lock_guard lock(m_state->mutex);
    if (m_state->timers.empty()) {
        return std::nullopt;
    }
    return toSeconds(m_state->timers.begin()->first.due);
}

void RunLoop::setWakeHook(Task hook) {
    std::lock_guard lock(m_state->mutex);
    m_state->wakeHook = hook ? std::make_shared<const Task>(std::move(hook)) : nullptr;
}

void RunLoop::callWakeHook() {
    std::shared_ptr<const Task> hook;
    {
        std::lock_guard lock(m_state->mutex);
        hook = m_state->wakeHook;
    }
    if (hook) {
        (*hook)();
    }
}

void assertMainThread() {
    assert(RunLoop::main().isCurrentThreadMain() && "interface work must run on the main thread");
}

}  // namespace platform
