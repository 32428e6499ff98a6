#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/WakeSignal.h"

using platform::WakeSignal;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);

TEST(WakeSignal, ASignalGivenAfterTheTicketEndsTheWaitAtOnce) {
    WakeSignal signal;
    const auto ticket = signal.ticket();
    signal.notifyOne();  // nobody asleep yet: the signal must still count for this ticket
    EXPECT_TRUE(signal.waitUntil(ticket, Clock::now() + kPatience));
    EXPECT_NE(signal.ticket(), ticket);
}

TEST(WakeSignal, AWaitWithoutASignalEndsAtItsDeadline) {
    WakeSignal signal;
    const auto deadline = Clock::now() + std::chrono::milliseconds(20);
    EXPECT_FALSE(signal.waitUntil(signal.ticket(), deadline));
    EXPECT_GE(Clock::now(), deadline);
    EXPECT_FALSE(signal.waitUntil(signal.ticket(), Clock::now() - std::chrono::seconds(1)));
}

// The pattern of its users: state under a lock, the ticket taken with it, the signal after the unlock.
// Every waiter sees every change, whichever comes first, waking one by one or all at once.
TEST(WakeSignal, SleepingThreadsSeeTheStateChangedBeforeTheSignal) {
    for (const bool all : { false, true }) {
        WakeSignal signal;
        std::mutex mutex;
        int given = 0;
        int taken = 0;
        constexpr int kThreads = 4;
        std::vector<std::thread> threads;
        threads.reserve(kThreads);
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                std::unique_lock lock(mutex);
                while (given == taken) {
                    const auto ticket = signal.ticket();
                    lock.unlock();
                    signal.wait(ticket);
                    lock.lock();
                }
                ++taken;
            });
        }
        for (int i = 0; i < kThreads; ++i) {
            {
                std::lock_guard lock(mutex);
                given += all ? kThreads : 1;
            }
            all ? signal.notifyAll() : signal.notifyOne();
            if (all) {
                break;
            }
        }
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(taken, kThreads) << (all ? "all at once" : "one by one");
    }
}

}  // namespace
