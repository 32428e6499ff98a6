#include "platform/foundation/WakeSignal.h"

#include "platform/foundation/HandOverWindow.h"
#include "platform/foundation/Processors.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>

namespace platform {

namespace {

long futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value, const timespec* timeout) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), operation, value, timeout, nullptr, 0);
}

using Clock = std::chrono::steady_clock;

// How long a waiter looks before it sleeps: the time a nearby peer takes to answer, and the hand-overs
// around it, fit within it. A look that finds nothing costs this much processor time, yielded to any
// other thread that wants it.
constexpr auto kLookFor = std::chrono::microseconds(200);

// With one processor, the thread that would give the signal cannot run while the waiter looks.
bool lookingCanHelp() {
    return usableProcessors() > 1;
}

}  // namespace

bool WakeSignal::lookBeforeSleeping(Ticket ticket, Clock::time_point limit) {
    if (!HandOverWindow::isOpen() || !lookingCanHelp()) {
        return false;
    }
    std::uint32_t expected = nobodyLooking;
    if (!m_look.compare_exchange_strong(expected, looking, std::memory_order_seq_cst)) {
        return false;
    }
    const auto until = std::min(limit, Clock::now() + kLookFor);
    bool signalled = m_word.load(std::memory_order_seq_cst) != ticket;
    while (!signalled && Clock::now() < until) {
        sched_yield();
        signalled = m_word.load(std::memory_order_seq_cst) != ticket;
    }
    // A signal that the notifier left to this look (lookAnswered) changed the word before it said so:
    // if the look ended first, the sleep below returns at once.
    m_look.store(nobodyLooking, std::memory_order_seq_cst);
    return signalled;
}

void WakeSignal::wait(Ticket ticket) {
    if (lookBeforeSleeping(ticket, Clock::time_point::max())) {
        return;
    }
    m_sleepers.fetch_add(1, std::memory_order_seq_cst);
    // The kernel sleeps only while the word still holds the ticket: a signal given since it was taken
    // has changed the word, and the call returns at once.
    futex(m_word, FUTEX_WAIT_PRIVATE, ticket, nullptr);
    m_sleepers.fetch_sub(1, std::memory_order_relaxed);
}

bool WakeSignal::waitUntil(Ticket ticket, Clock::time_point deadline) {
    if (deadline <= Clock::now()) {
        return false;
    }
    if (lookBeforeSleeping(ticket, deadline)) {
        return true;
    }
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return false;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    timespec timeout {};
    timeout.tv_sec = static_cast<time_t>(std::min<long long>(seconds.count(), INT_MAX));
    timeout.tv_nsec =
        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
    m_sleepers.fetch_add(1, std::memory_order_seq_cst);
    futex(m_word, FUTEX_WAIT_PRIVATE, ticket, &timeout);
    m_sleepers.fetch_sub(1, std::memory_order_relaxed);
    return Clock::now() < deadline;
}

void WakeSignal::signal(bool all) {
    m_word.fetch_add(1, std::memory_order_seq_cst);
    // A looking waiter sees the new word, in its look or as it goes to sleep: a single signal is left to
    // it, and the first one only (a burst of signals still wakes sleepers).
    std::uint32_t expected = looking;
    if (!all && m_look.compare_exchange_strong(expected, lookAnswered, std::memory_order_seq_cst)) {
        return;
    }
    // A thread that counted itself asleep after this load sees the new word and does not sleep.
    if (m_sleepers.load(std::memory_order_seq_cst) != 0) {
        futex(m_word, FUTEX_WAKE_PRIVATE, all ? INT_MAX : 1, nullptr);
    }
}

}  // namespace platform
