/*
 * Tests OperationQueue: its concurrency width bounds how many operations run at once, width one
 * keeps add order, and width zero holds operations until the width is raised. current() names the
 * queue only inside its own operations. Operations added by running operations are included in
 * waitUntilAllOperationsAreFinished, and a queue whose last owner is dropped still runs its
 * pending work. mostAtOnce measures the width, using a gate that each operation blocks on until
 * the test thread sees enough of them running together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"

using platform::OperationQueue;

namespace {

// Every wait below is bounded by this, so a queue that never reaches the width fails the count
// instead of hanging.
constexpr auto kPatience = std::chrono::seconds(5);

// Runs `count` operations that each hold on until `width` of them run together, and answers how many
// ran at once at most.
int mostAtOnce(OperationQueue& queue, int width, int count) {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int most = 0;
    // The gate: each operation blocks until it opens, keeping up to `width` of them running at the
    // same time.
    bool open = false;
    for (int i = 0; i < count; ++i) {
        queue.addOperation([&] {
            std::unique_lock lock(mutex);
            // Updated under the mutex, so `most` is the true peak of `running`.
            most = std::max(most, ++running);
            changed.notify_all();
            changed.wait_for(lock, kPatience, [&] { return open; });
            --running;
        });
    }
    {
        std::unique_lock lock(mutex);
        // Opens the gate only once `width` operations run together, so the peak is not understated
        // by early ones finishing. For width 3 and count 7, three block here, then all seven
        // finish in turn, giving 3.
        changed.wait_for(lock, kPatience, [&] { return running >= width; });
        open = true;
    }
    changed.notify_all();
    // All operations finish before `most` is read, so later ones have had their chance to push the
    // peak up.
    queue.waitUntilAllOperationsAreFinished();
    std::lock_guard lock(mutex);
    return most;
}

}  // namespace

TEST(OperationQueue, NeverRunsMoreOperationsAtOnceThanItsWidth) {
    struct Case {
        int width;
    };
    for (Case c : { Case { 1 }, Case { 3 }, Case { 15 } }) {
        // A fresh queue per case, so each width starts empty.
        auto queue = OperationQueue::create("test.width");
        queue->setMaxConcurrentOperationCount(c.width);
        EXPECT_EQ(queue->maxConcurrentOperationCount(), c.width);
        // Adding 2 * width + 1 operations is more than the width, so a queue that ran all of them
        // at once would show a higher peak.
        EXPECT_EQ(mostAtOnce(*queue, c.width, 2 * c.width + 1), c.width) << "width " << c.width;
        // Once the wait returns, no operation is left counted on the queue.
        EXPECT_EQ(queue->operationCount(), 0U);
    }
}

TEST(OperationQueue, WidthOneRunsOperationsInTheOrderAdded) {
    auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    std::vector<int> ran;  // touched by one operation at a time
    for (int i = 0; i < 100; ++i) {
        queue->addOperation([&ran, i] { ran.push_back(i); });
    }
    queue->waitUntilAllOperationsAreFinished();
    ASSERT_EQ(ran.size(), 100U);
    // Sorted order shows the queue started each operation only after the one added before it.
    EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
}

TEST(OperationQueue, WidthZeroHoldsOperationsUntilRaised) {
    auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(0);
    std::atomic<int> ran { 0 };
    queue->addOperation([&] { ++ran; });
    queue->addOperation([&] { ++ran; });
    // Both operations are counted while held, even though none has run.
    EXPECT_EQ(queue->operationCount(), 2U);
    EXPECT_EQ(ran.load(), 0);
    // Raising the width alone starts the held operations; nothing new has to be added.
    queue->setMaxConcurrentOperationCount(OperationQueue::kDefaultMaxConcurrentOperationCount);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 2);
}

TEST(OperationQueue, CurrentNamesTheQueueOfTheRunningOperation) {
    auto queue = OperationQueue::create("test.current");
    // The test thread is not running an operation, so there is no current queue.
    EXPECT_EQ(OperationQueue::current(), nullptr);
    std::shared_ptr<OperationQueue> seen;
    bool offMain = false;
    queue->addOperation([&] {
        seen = OperationQueue::current();
        // Checked inside the operation: queue work runs on a thread other than the main one.
        offMain = !platform::RunLoop::main().isCurrentThreadMain();
    });
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(seen, queue);
    EXPECT_TRUE(offMain);
    EXPECT_EQ(OperationQueue::current(), nullptr);
}

TEST(OperationQueue, OperationsAddedByOperationsAreWaitedFor) {
    auto queue = OperationQueue::create();
    std::atomic<int> ran { 0 };
    queue->addOperation([&] {
        ++ran;
        // The inner operation is added while the outer one still runs, so the wait below also
        // covers it and `ran` reaches 2.
        OperationQueue::current()->addOperation([&] { ++ran; });
    });
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 2);
}

TEST(OperationQueue, ADroppedQueueFinishesItsRunningWork) {
    std::atomic<int> ran { 0 };
    std::weak_ptr<OperationQueue> watch;
    {
        auto queue = OperationQueue::create();
        queue->setMaxConcurrentOperationCount(1);
        watch = queue;
        for (int i = 0; i < 5; ++i) {
            // `ran` is declared outside the block, so the operations can still reach it after the
            // queue's last owner is gone.
            queue->addOperation([&] { ++ran; });
        }
    }
    // Pumps the main run loop for up to five seconds until all five have run and the queue itself
    // has been destroyed.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return ran == 5 && watch.expired(); },
                                                   std::chrono::seconds(5)));
}
