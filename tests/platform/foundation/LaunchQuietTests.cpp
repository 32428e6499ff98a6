/*
 * Tests that waitUntilOver holds back every thread but the launching one while a launch begun with
 * begin(bound) is under way, and lets them go once end() is called, once the main run loop first
 * rests, or once the bound has passed. Each Waiter runs waitUntilOver on its own thread and
 * records when the call returns, so a test can check both that it is still blocked and that it is
 * released. The launch state belongs to the whole process, so each test calls begin or end itself
 * first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/foundation/LaunchQuiet.h"
#include "platform/foundation/RunLoop.h"

namespace launch_quiet = platform::launch_quiet;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A thread that waits for the launch to be over, and when it stopped waiting.
class Waiter {
public:
    // The thread starts here, in the member initializer, but m_returned is declared before
    // m_thread and so is built first; the thread never sees an unconstructed flag.
    Waiter()
        : m_thread([this] {
              launch_quiet::waitUntilOver();
              m_returned = true;
          }) {}
    // Joining means a Waiter going out of scope blocks until its waitUntilOver call has returned.
    ~Waiter() { m_thread.join(); }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    bool returned() const { return m_returned.load(); }
    // Whether it returns within a long patience (a lost wake-up would leave it waiting).
    bool returnsSoon() const {
        // Polls every millisecond for up to ten seconds; a release normally shows up within a few
        // polls.
        const auto until = Clock::now() + 10s;
        while (!returned() && Clock::now() < until) {
            std::this_thread::sleep_for(1ms);
        }
        return returned();
    }

private:
    std::atomic<bool> m_returned { false };
    std::thread m_thread;
};

struct Ending {
    const char* name;
    std::function<void()> end;
};

class LaunchQuietEnds : public ::testing::TestWithParam<Ending> {};

TEST_P(LaunchQuietEnds, WaitersGoOnOnceTheLaunchIsOver) {
    launch_quiet::begin(std::chrono::minutes(1));
    Waiter waiter;
    // Gives the waiter time to reach waitUntilOver; the check below only shows it had not returned
    // within these 20ms.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(waiter.returned()) << "a waiter went on while the launch was under way";
    GetParam().end();
    EXPECT_TRUE(waiter.returnsSoon());
    // Started after the ending, so it checks that the over state stays set rather than only waking
    // those already waiting.
    Waiter later;
    EXPECT_TRUE(later.returnsSoon()) << "the launch is over for whoever comes later too";
}

INSTANTIATE_TEST_SUITE_P(
    Endings,
    LaunchQuietEnds,
    ::testing::Values(Ending { "ended", [] { launch_quiet::end(); } },
                      // The main thread's first rest: nothing is due, so the loop sleeps.
                      Ending { "mainLoopRests",
                               [] { platform::RunLoop::main().runUntil([] { return false; }, 5ms); } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchQuiet, NobodyWaitsWithoutALaunch) {
    // Clears any launch left from another test, so the waiter below must find nothing under way.
    launch_quiet::end();
    Waiter waiter;
    EXPECT_TRUE(waiter.returnsSoon());
}

TEST(LaunchQuiet, TheLaunchingThreadNeverWaitsForItself) {
    launch_quiet::begin(std::chrono::minutes(1));
    launch_quiet::waitUntilOver();  // would hang a minute otherwise
    Waiter other;
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(other.returned()) << "the launch is still under way for other threads";
    launch_quiet::end();
    EXPECT_TRUE(other.returnsSoon());
}

TEST(LaunchQuiet, AMainThreadThatNeverRestsHoldsNothingBackPastTheBound) {
    const auto start = Clock::now();
    launch_quiet::begin(50ms);
    Waiter waiter;
    EXPECT_TRUE(waiter.returnsSoon());
    // The waiter did return, but no sooner than the 50ms bound, because nothing ran the main loop
    // and nothing called end.
    EXPECT_GE(Clock::now() - start, 50ms);
    launch_quiet::end();
}

}  // namespace
