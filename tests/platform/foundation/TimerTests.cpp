/*
 * Tests `Timer` on the main `RunLoop`. Timers are created through `Timer::scheduledTimer`
 * (interval, repeats, callback) and fire as the loop's virtual clock advances. A repeating timer
 * stays valid until invalidated. A one-shot timer becomes invalid once it has fired. The loop
 * holds the scheduled timer and its callback. One test switches to real time to show how a late
 * repeating timer catches up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

using platform::RunLoop;
using platform::Timer;

namespace {

// Virtual seconds since `start` on the main loop's clock.
double elapsedSince(double start) {
    return RunLoop::main().now() - start;
}

}  // namespace

TEST(Timer, OneShotFiresOnceAndThenIsInvalid) {
    double start = RunLoop::main().now();
    std::vector<double> firedAt;
    bool validDuringCallback = false;
    auto timer = Timer::scheduledTimer(2.5, false, [&](Timer& t) {
        firedAt.push_back(elapsedSince(start));
        validDuringCallback = t.isValid();
    });
    EXPECT_TRUE(timer->isValid());
    RunLoop::main().advance(2.4);
    EXPECT_TRUE(firedAt.empty());
    // A single fire at 2.5 even though the advance covers four more intervals.
    RunLoop::main().advance(10.0);
    EXPECT_THAT(firedAt, testing::Pointwise(testing::DoubleNear(1e-9), { 2.5 }));
    EXPECT_TRUE(validDuringCallback);
    EXPECT_FALSE(timer->isValid());
    // A one-shot timer that has fired leaves nothing queued on the loop.
    EXPECT_FALSE(RunLoop::main().hasPendingWork());
}

TEST(Timer, RepeatingTimerFiresAtEveryIntervalUnderVirtualTime) {
    double start = RunLoop::main().now();
    std::vector<double> firedAt;
    auto timer = Timer::scheduledTimer(0.5, true, [&](Timer&) { firedAt.push_back(elapsedSince(start)); });
    RunLoop::main().advance(2.2);
    // 2.2 seconds hold four fire dates of a 0.5 interval.
    EXPECT_THAT(firedAt, testing::Pointwise(testing::DoubleNear(1e-9), { 0.5, 1.0, 1.5, 2.0 }));
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
    RunLoop::main().advance(5.0);
    EXPECT_EQ(firedAt.size(), 4U);
    // After `invalidate`, no later fire stays queued.
    EXPECT_FALSE(RunLoop::main().hasPendingWork());
}

TEST(Timer, InvalidateFromInsideTheCallbackStopsARepeatingTimer) {
    int fired = 0;
    auto timer = Timer::scheduledTimer(1.0, true, [&](Timer& t) {
        // Invalidating on the third call ends the repeats; the repeated `invalidate` must be
        // harmless.
        if (++fired == 3) {
            t.invalidate();
            t.invalidate();  // a second call does nothing
        }
    });
    RunLoop::main().advance(10.0);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->isValid());
}

TEST(Timer, KeepsItsCallbackAliveUntilInvalidatedOrFired) {
    struct Case {
        bool repeats;
        bool invalidateEarly;
        bool aliveAfterFirstFire;
    };
    // Cases: a one-shot timer that fired is released; a repeating timer that fired is still held;
    // a repeating timer invalidated before firing is released.
    for (Case c : { Case { false, false, false }, Case { true, false, true }, Case { true, true, false } }) {
        auto captured = std::make_shared<int>(1);
        std::weak_ptr<int> watch = captured;
        std::weak_ptr<Timer> timerWatch;
        {
            // The caller keeps no reference: the run loop holds the scheduled timer.
            auto timer = Timer::scheduledTimer(1.0, c.repeats, [captured](Timer&) { ++*captured; });
            timerWatch = timer;
        }
        // The test drops its own copy of the callback's pointer, so only the timer's callback
        // still owns it.
        captured.reset();
        EXPECT_FALSE(watch.expired());
        if (c.invalidateEarly) {
            // `lock` succeeds because the run loop still holds the scheduled timer.
            timerWatch.lock()->invalidate();
        } else {
            RunLoop::main().advance(1.0);
        }
        EXPECT_EQ(!watch.expired(), c.aliveAfterFirstFire) << "repeats " << c.repeats;
        EXPECT_EQ(!timerWatch.expired(), c.aliveAfterFirstFire) << "repeats " << c.repeats;
        // Invalidating the repeating case leaves the shared loop clean and must free the callback.
        if (auto timer = timerWatch.lock()) {
            timer->invalidate();
        }
        EXPECT_TRUE(watch.expired());
    }
}

TEST(Timer, ALateRepeatingTimerFiresOnceAndKeepsItsRhythm) {
    // Real time: the loop is busy past several fire dates, then the timer fires once and goes on with
    // the next date still ahead, on the original grid.
    auto& loop = RunLoop::main();
    // Real time, so the clock runs on while the test busy-waits.
    loop.setVirtualTime(false);
    std::vector<double> firedAt;
    double start = loop.now();
    auto timer = Timer::scheduledTimer(0.01, true, [&](Timer&) { firedAt.push_back(elapsedSince(start)); });
    double firstDate = loop.nextDueTime().value_or(-1);
    // About 35 ms pass without running the loop, past the fire dates at 10, 20 and 30 ms.
    while (elapsedSince(start) < 0.035) {
        // busy, not running the loop
    }
    loop.setVirtualTime(true);  // the clock stops here, past three fire dates
    loop.runUntilIdle();
    // The missed dates are merged into one fire.
    ASSERT_EQ(firedAt.size(), 1U);
    auto next = loop.nextDueTime();
    ASSERT_TRUE(next.has_value());
    EXPECT_GT(*next, loop.now());
    double intervalsAfterFirst = (*next - firstDate) / 0.01;
    // The next date is a whole number of intervals after the first, so the timer keeps its
    // original grid.
    EXPECT_NEAR(intervalsAfterFirst, std::round(intervalsAfterFirst), 1e-6);
    // The timer would otherwise keep firing on the shared loop in later tests.
    timer->invalidate();
}
