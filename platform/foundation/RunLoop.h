#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace platform {

// Seconds, as the run loop's clock counts them.
using TimeInterval = double;

// The main run loop: the one thread that runs interface work, delayed calls and timers.
//
// Its clock is real in the program and virtual in tests: under virtual time nothing becomes due until
// a test calls advance(), so a test decides exactly when a delayed call fires. Times go in and out in
// seconds; inside, the clock counts whole nanoseconds, so delays that add up to a wait end with it. Tasks
// posted from other threads are queued first-in first-out and run on the loop's thread.
//
// A delayed call keeps alive whatever its task captures; callers that must not keep their target
// alive capture a weak pointer (see bindWeak below).
class RunLoop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    // The process-wide main run loop. Its thread is the first thread that asks for it, unless
    // bindToCurrentThread() says otherwise.
    static RunLoop& main();

    // Makes the calling thread the main thread (used by the application's entry and by tests).
    void bindToCurrentThread();
    bool isCurrentThreadMain() const;

    // Main-queue asynchronous dispatch, from any thread; runs in posting order.
    void post(Task task);
    // A call on the main run loop `delay` seconds from now (run-loop clock). Calls due at the same
    // time run in the order they were scheduled.
    TimerId postDelayed(TimeInterval delay, Task task);
    // A call on the main run loop at run-loop clock time `when` (a time already past: as soon as the
    // loop turns). Ordered with postDelayed() calls by due time, then by scheduling.
    TimerId postAt(TimeInterval when, Task task);
    // Cancels a delayed call that has not run yet; answers whether it was still pending.
    bool cancel(TimerId id);

    // The run loop's clock, in seconds from an arbitrary start.
    TimeInterval now() const;

    // Virtual time: when on, now() moves only through advance(). Tests switch it on.
    void setVirtualTime(bool on);
    bool isVirtualTime() const;

    // Virtual time: moves the clock forward by `seconds`, running every task and every delayed call
    // that falls due on the way, in time order (each at its own due time).
    void advance(TimeInterval seconds);
    // Runs posted tasks and delayed calls that are due now, until none is left. Answers how many ran.
    std::size_t runUntilIdle();
    // Runs the loop until `done` answers true or `realTimeout` of wall-clock time passes (waiting
    // for posts from other threads, and asking `done` again every few milliseconds, so it may also
    // watch what other threads change); answers done(). Virtual time does not move.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout);

    // Runs the loop until stop() (real clock: sleeps until the next post or delayed call).
    void run();
    void stop();

    // Whether anything is pending: a posted task or a delayed call, due or not.
    bool hasPendingWork() const;
    // When the next delayed call falls due, if any.
    std::optional<TimeInterval> nextDueTime() const;

    // Called on the posting thread after every post() and postAt(), from any thread; the host uses
    // it to wake its event wait when work arrives for the loop. It must be quick and thread-safe.
    void setWakeHook(Task hook);

    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

private:
    RunLoop();
    void callWakeHook();
    struct State;
    std::unique_ptr<State> m_state;
};

// A callable that calls `fn(target)` only while `target` still lives.
template <typename T, typename Fn>
auto bindWeak(const std::shared_ptr<T>& target, Fn fn) {
    return [weak = std::weak_ptr<T>(target), fn = std::move(fn)]() {
        if (auto strong = weak.lock()) {
            fn(*strong);
        }
    };
}

// Asserts (in debug builds) that interface work runs on the main thread.
void assertMainThread();

}  // namespace platform
