/*
 * Drives the shared main `RunLoop` in virtual time. Nothing due runs until `advance` moves the
 * clock, and each delayed call then runs with `now()` at its own due time. The tests cover
 * ordering among equal due times, cancellation, cross-thread posting, how closures keep or drop
 * their targets, and work queued while the loop runs. Every test uses the same `RunLoop::main()`,
 * so each must leave nothing pending behind it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"

using platform::RunLoop;

TEST(RunLoop, DelayedCallsRunAtTheirVirtualDueTimeInOrder) {
    auto& loop = RunLoop::main();
    std::vector<int> ran;
    // Binary fractions, so that the sums of virtual time are exact whatever ran before.
    loop.postDelayed(0.875, [&] { ran.push_back(2); });
    loop.postDelayed(0.5, [&] { ran.push_back(1); });
    loop.postDelayed(0.875, [&] { ran.push_back(3); });
    // Only the call due at 0.5 falls inside 0.75; both calls due at 0.875 stay pending.
    loop.advance(0.75);
    EXPECT_EQ(ran, std::vector<int>({ 1 }));
    loop.advance(0.125);
    // The two calls with equal due time run in the order they were posted.
    EXPECT_EQ(ran, std::vector<int>({ 1, 2, 3 }));
}

TEST(RunLoop, DelayedCallSeesItsOwnDueTime) {
    auto& loop = RunLoop::main();
    double start = loop.now();
    double seen = -1;
    loop.postDelayed(1.0, [&] { seen = loop.now() - start; });
    loop.advance(5.0);
    // The call sees the clock at its due time (1.0), not at the end of the 5.0 advance.
    EXPECT_DOUBLE_EQ(seen, 1.0);
    EXPECT_DOUBLE_EQ(loop.now() - start, 5.0);
}

TEST(RunLoop, CancelledCallNeverRuns) {
    auto& loop = RunLoop::main();
    bool ran = false;
    auto id = loop.postDelayed(1.0, [&] { ran = true; });
    EXPECT_TRUE(loop.cancel(id));
    // `cancel` reports true only for a call it actually removed, so the second attempt gives
    // false.
    EXPECT_FALSE(loop.cancel(id));
    loop.advance(2.0);
    EXPECT_FALSE(ran);
}

TEST(RunLoop, PostsFromAnotherThreadRunOnTheMainThreadInOrder) {
    auto& loop = RunLoop::main();
    std::vector<int> ran;
    std::vector<bool> onMain;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            loop.post([&, i] {
                ran.push_back(i);
                onMain.push_back(loop.isCurrentThreadMain());
            });
        }
    });
    // All 100 posts are queued before the loop runs, so order depends only on the queue.
    worker.join();
    // `runUntil` pumps the loop on this thread, which must count as the main thread for `onMain`
    // to hold.
    ASSERT_TRUE(loop.runUntil([&] { return ran.size() == 100; }, std::chrono::seconds(5)));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ran[static_cast<size_t>(i)], i);
        EXPECT_TRUE(onMain[static_cast<size_t>(i)]);
    }
}

TEST(RunLoop, WeakBindingSkipsAGoneTarget) {
    auto& loop = RunLoop::main();
    struct Target {
        int calls { 0 };
    };
    auto kept = std::make_shared<Target>();
    auto gone = std::make_shared<Target>();
    bool goneCalled = false;
    loop.postDelayed(0.9, platform::bindWeak(kept, [](Target& t) { ++t.calls; }));
    loop.postDelayed(0.9, platform::bindWeak(gone, [&](Target&) { goneCalled = true; }));
    // The only owner of `gone` is dropped before the due time; the weak binding then skips the
    // call.
    gone.reset();
    loop.advance(1.0);
    EXPECT_EQ(kept->calls, 1);
    EXPECT_FALSE(goneCalled);
}

TEST(RunLoop, StrongCaptureKeepsTargetAliveUntilTheCall) {
    auto& loop = RunLoop::main();
    auto target = std::make_shared<int>(7);
    std::weak_ptr<int> watch = target;
    int seen = 0;
    loop.postDelayed(0.9, [target, &seen] { seen = *target; });
    target.reset();
    // The closure held by the loop still owns a reference, so the object outlives the test's own
    // pointer.
    EXPECT_FALSE(watch.expired());
    loop.advance(0.9);
    EXPECT_EQ(seen, 7);
    // After running, the loop releases the closure, and with it the last reference.
    EXPECT_TRUE(watch.expired());
}

TEST(RunLoop, WorkPostedDuringAdvanceRunsAtTheTimeItWasPosted) {
    auto& loop = RunLoop::main();
    double start = loop.now();
    std::vector<std::string> ran;
    std::vector<double> ranAt;
    auto record = [&](std::string what) {
        ran.push_back(std::move(what));
        ranAt.push_back(loop.now() - start);
    };
    RunLoop::TimerId tooLate = 0;
    // Each item posted from inside the timer is stamped with the time the timer ran: 1.0 for the
    // plain post, 1.5 for the 0.5 delay. The 5.0 delay is due at 6.0, beyond the 2.0 advance.
    loop.postDelayed(1.0, [&] {
        record("timer");
        loop.post([&] { record("posted"); });
        loop.postDelayed(0.5, [&] { record("delayed"); });
        tooLate = loop.postDelayed(5.0, [&] { record("too late"); });
    });
    loop.advance(2.0);
    // Cancelling also keeps the pending call from firing in a later test on the same loop.
    EXPECT_TRUE(loop.cancel(tooLate));  // was still pending
    EXPECT_EQ(ran, (std::vector<std::string> { "timer", "posted", "delayed" }));
    EXPECT_THAT(ranAt, testing::Pointwise(testing::DoubleNear(1e-9), { 1.0, 1.0, 1.5 }));
    EXPECT_DOUBLE_EQ(loop.now() - start, 2.0);
}

TEST(RunLoop, NestedPostRunsAfterWhatWasAlreadyQueued) {
    auto& loop = RunLoop::main();
    std::vector<std::string> ran;
    loop.post([&] {
        ran.emplace_back("a");
        loop.post([&] { ran.emplace_back("a's child"); });
    });
    loop.post([&] { ran.emplace_back("b"); });
    // A nested post goes to the back of the queue, after "b", and `runUntilIdle` counts it among
    // the 3 tasks run.
    EXPECT_EQ(loop.runUntilIdle(), 3U);
    EXPECT_EQ(ran, (std::vector<std::string> { "a", "b", "a's child" }));
    EXPECT_FALSE(loop.hasPendingWork());
}

TEST(RunLoop, PostedTasksRunBeforeDelayedCallsDueAtTheSameTime) {
    auto& loop = RunLoop::main();
    std::vector<std::string> ran;
    loop.postDelayed(0, [&] { ran.emplace_back("delayed 0"); });
    loop.post([&] { ran.emplace_back("posted"); });
    loop.runUntilIdle();
    // A delay of 0 is due now, yet plain posts still run first.
    EXPECT_EQ(ran, (std::vector<std::string> { "posted", "delayed 0" }));
}

TEST(RunLoop, VirtualTimeDoesNotMoveWithoutAdvance) {
    auto& loop = RunLoop::main();
    bool ran = false;
    loop.postDelayed(0.001, [&] { ran = true; });
    // 20 ms of real time pass, but virtual time stays put, so the 1 ms call cannot become due.
    EXPECT_FALSE(loop.runUntil([&] { return ran; }, std::chrono::milliseconds(20)));
    EXPECT_DOUBLE_EQ(loop.nextDueTime().value_or(0), loop.now() + 0.001);
    loop.advance(0.001);
    EXPECT_TRUE(ran);
}

// Where the clock reads so that seconds in floating point would round three steps of 0.1 apart from
// one of 0.3, steps and a single wait still meet exactly: a countdown scheduling each step from the
// last ends within one wait (were the steps late), and a call due after one delay runs after as many
// waits of a step (were they early).
TEST(RunLoop, ChainedDelaysAndOneWaitMeetWhateverTheClockReads) {
    // The clock is nudged in small steps until three chained additions of 0.1 round differently
    // from one addition of 0.3, giving up after 10000 tries.
    auto& loop = RunLoop::main();
    constexpr double kStep = 0.1;
    auto chainedSum = [](double at) { return ((at + kStep) + kStep) + kStep; };
    for (int tries = 0; tries < 10000 && chainedSum(loop.now()) == loop.now() + 3 * kStep; ++tries) {
        loop.advance(0.000123);
    }
    const double at = loop.now();
    ASSERT_NE(chainedSum(at), at + 3 * kStep);

    // When the chained sum is larger, steps scheduled from one another would land past a single
    // 0.3 wait; the countdown must still reach 0 within `advance(0.3)`.
    if (chainedSum(at) > at + 3 * kStep) {
        int stepsLeft = 3;
        std::function<void()> step = [&] {
            if (--stepsLeft > 0) {
                loop.postDelayed(kStep, step);
            }
        };
        loop.postDelayed(kStep, step);
        loop.advance(3 * kStep);
        EXPECT_EQ(stepsLeft, 0);
    } else {
        // Otherwise three advances of 0.1 would total less than 0.3, yet the call due after 0.3
        // must still have run.
        bool ran = false;
        loop.postDelayed(3 * kStep, [&] { ran = true; });
        for (int i = 0; i < 3; ++i) {
            loop.advance(kStep);
        }
        EXPECT_TRUE(ran);
    }
}
