#include "platform/foundation/WakeSignal.h"

#include <linux/futex.h>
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

}  // namespace

void WakeSignal::wait(Ticket ticket) {
    m_sleepers.fetch_add(1, std::memory_order_seq_cst);
    // The kernel sleeps only while the word still holds the ticket: a signal given since it was taken
    // has changed the word, and the call returns at once.
    futex(m_word, FUTEX_WAIT_PRIVATE, ticket, nullptr);
    m_sleepers.fetch_sub(1, std::memory_order_relaxed);
}

bool WakeSignal::waitUntil(Ticket ticket, std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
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
    return std::chrono::steady_clock::now() < deadline;
}

void WakeSignal::signal(bool all) {
    m_word.fetch_add(1, std::memory_order_seq_cst);
    // A thread that counted itself asleep after this load sees the new word and does not sleep.
    if (m_sleepers.load(std::memory_order_seq_cst) != 0) {
        futex(m_word, FUTEX_WAKE_PRIVATE, all ? INT_MAX : 1, nullptr);
    }
}

}  // namespace platform
