#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace platform {

// A word that threads sleep on until another thread signals it, for hand-overs between threads that
// guard their state with a mutex of their own.
//
// A waiter takes a ticket under its lock, looks at the state, and when it must wait releases the lock
// and waits with the ticket; a notifier changes the state under the lock and signals after releasing
// it. A signal given after the ticket was taken ends the wait at once, so none is lost. Unlike a
// condition variable, the woken thread does not come back holding the lock: it takes it afresh, and
// its release then costs no system call (a lock handed back by a condition variable counts as
// contended, and every release after a wake-up calls the kernel, even with no other thread waiting).
// A signal with nobody asleep costs no system call either.
//
// While the hand-over window is open (see HandOverWindow) and the process may run on more than one
// processor, one waiter at a time looks for its signal for a short while before it sleeps, letting other
// threads run between looks: a signal that comes meanwhile costs neither side a system call, and the
// waiter need not be woken on a processor that went idle. A single signal given during the look goes to
// the looking waiter alone; the others stay asleep.
class WakeSignal {
public:
    using Ticket = std::uint32_t;

    WakeSignal() = default;
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Taken under the waiter's lock, before it looks at the state it waits for.
    Ticket ticket() const { return m_word.load(std::memory_order_acquire); }
    // Sleeps until a signal given after `ticket` was taken (or a spurious wake-up: look at the state again).
    void wait(Ticket ticket);
    // As wait(), giving up at `deadline`; answers false when the deadline passed first.
    bool waitUntil(Ticket ticket, std::chrono::steady_clock::time_point deadline);
    // The whole pattern: sleeps, `lock` released meanwhile, until `ready` (asked under the lock)
    // answers true or `deadline` passes.
    template <typename Ready>
    void waitLocked(std::unique_lock<std::mutex>& lock,
                    std::optional<std::chrono::steady_clock::time_point> deadline,
                    const Ready& ready) {
        while (!ready()) {
            const Ticket taken = ticket();
            lock.unlock();
            const bool inTime = deadline ? waitUntil(taken, *deadline) : (wait(taken), true);
            lock.lock();
            if (!inTime) {
                return;
            }
        }
    }
    // Ends the wait of one sleeping thread, or of all.
    void notifyOne() { signal(false); }
    void notifyAll() { signal(true); }

private:
    enum Look : std::uint32_t { nobodyLooking, looking, lookAnswered };

    void signal(bool all);
    // Looks for a signal given after `ticket` until `limit` or for a short while, when the window is
    // open and no other waiter is looking; answers whether one came.
    bool lookBeforeSleeping(Ticket ticket, std::chrono::steady_clock::time_point limit);

    std::atomic<std::uint32_t> m_word { 0 };
    std::atomic<std::uint32_t> m_sleepers { 0 };
    std::atomic<std::uint32_t> m_look { nobodyLooking };
};

}  // namespace platform
