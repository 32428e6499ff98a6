#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/HandOverWindow.h"
#include "platform/foundation/WakeSignal.h"

using platform::HandOverWindow;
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

// Waiters may look for their signal before sleeping while the hand-over window is open: every test
// below runs with it closed and open (kept open by a thread of its own while the test runs).
class WakeSignalLook : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            m_keeper = std::thread([this] {
                while (!m_done.load()) {
                    HandOverWindow::open();
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
            HandOverWindow::open();
        }
    }
    void TearDown() override {
        m_done = true;
        if (m_keeper.joinable()) {
            m_keeper.join();
        }
    }

private:
    std::atomic<bool> m_done { false };
    std::thread m_keeper;
};

INSTANTIATE_TEST_SUITE_P(WindowClosedAndOpen, WakeSignalLook, ::testing::Bool());

// A wait that no signal ends answers false at its deadline, also one shorter than a look.
TEST_P(WakeSignalLook, AWaitWithoutASignalEndsAtItsDeadline) {
    for (const auto within : { std::chrono::microseconds(50), std::chrono::microseconds(20000) }) {
        WakeSignal signal;
        const auto deadline = Clock::now() + within;
        EXPECT_FALSE(signal.waitUntil(signal.ticket(), deadline));
        EXPECT_GE(Clock::now(), deadline);
        EXPECT_LT(Clock::now(), deadline + std::chrono::seconds(1));
    }
    WakeSignal signal;
    EXPECT_FALSE(signal.waitUntil(signal.ticket(), Clock::now() - std::chrono::seconds(1)));
}

// The pattern of its users: state under a lock, the ticket taken with it, the signal after the unlock.
// Every waiter sees every change, whichever comes first, waking one by one or all at once; with the
// window open one of them looks, and a signal left to it must not leave a sleeper behind.
TEST_P(WakeSignalLook, SleepingThreadsSeeTheStateChangedBeforeTheSignal) {
    constexpr int kRounds = 20;  // the hand-overs race differently each time
    for (int round = 0; round < kRounds; ++round) {
        for (const bool all : { false, true }) {
            WakeSignal signal;
            std::mutex mutex;
            int given = 0;
            int taken = 0;
            bool gaveUp = false;
            constexpr int kThreads = 4;
            std::vector<std::thread> threads;
            threads.reserve(kThreads);
            for (int i = 0; i < kThreads; ++i) {
                threads.emplace_back([&] {
                    // A lost signal shows as a waiter that gives up, not as a test that hangs.
                    const auto patience = Clock::now() + kPatience;
                    std::unique_lock lock(mutex);
                    while (given == taken && Clock::now() < patience) {
                        const auto ticket = signal.ticket();
                        lock.unlock();
                        signal.waitUntil(ticket, patience);
                        lock.lock();
                    }
                    gaveUp = gaveUp || Clock::now() >= patience;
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
            ASSERT_FALSE(gaveUp) << (all ? "all at once" : "one by one") << ", round " << round;
        }
    }
}

TEST(HandOverWindow, ClosesByItselfSoonAfterItsLastOpening) {
    HandOverWindow::open();
    EXPECT_TRUE(HandOverWindow::isOpen());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(HandOverWindow::isOpen());
}

}  // namespace
