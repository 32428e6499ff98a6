/*
 * Exercises DispatchQueue's three kinds of queue. The main queue runs its tasks on the thread that
 * pumps RunLoop::main(). Serial queues run their tasks one at a time on a thread of their own. The
 * global queue runs tasks concurrently. Tests that wait for work on the main queue pump the main
 * run loop through pumpUntil rather than sleeping, and kPatience caps every wait so that a stuck
 * queue fails the test instead of hanging it. Delays on the main queue follow the run loop's
 * virtual clock, which only advance() moves, while serial queues wait real time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

using platform::DispatchQueue;
using platform::RunLoop;

namespace {

// Upper bound for every wait in this file; when it runs out the wait reports false and the
// surrounding ASSERT fails.
constexpr auto kPatience = std::chrono::seconds(5);

// Waits (pumping the main run loop) until `done` holds.
bool pumpUntil(const std::function<bool()>& done) {
    // Returns whether `done` came to hold within kPatience, so callers wrap it in ASSERT_TRUE.
    return RunLoop::main().runUntil(done, kPatience);
}

}  // namespace

TEST(DispatchQueue, MainQueueTakesWorkFromAnotherThreadOntoTheMainThread) {
    auto main = DispatchQueue::main();
    std::vector<int> ran;
    bool allOnMain = true;
    std::thread worker([&] {
        EXPECT_FALSE(main->isCurrent());
        for (int i = 0; i < 50; ++i) {
            main->async([&, i] {
                ran.push_back(i);
                // Checked from inside the task in two ways: the queue must report itself current,
                // and the run loop must see its own main thread.
                allOnMain = allOnMain && main->isCurrent() && RunLoop::main().isCurrentThreadMain();
            });
        }
    });
    // Joining first means all 50 tasks are posted before the main loop is pumped, so the order
    // check below tests that the main queue runs them first in, first out.
    worker.join();
    ASSERT_TRUE(pumpUntil([&] { return ran.size() == 50; }));
    for (std::size_t i = 0; i < ran.size(); ++i) {
        EXPECT_EQ(ran[i], static_cast<int>(i));
    }
    EXPECT_TRUE(allOnMain);
}

TEST(DispatchQueue, MainQueueSyncFromAnotherThreadWaitsForTheMainThread) {
    auto main = DispatchQueue::main();
    std::atomic<bool> workerDone { false };
    int value = 0;
    std::thread worker([&] {
        // sync blocks this worker until the main thread has run the task, so the main thread has
        // to keep pumping meanwhile.
        main->sync([&] { value = RunLoop::main().isCurrentThreadMain() ? 42 : -1; });
        // sync returned: the task has run, and its effects are visible here.
        EXPECT_EQ(value, 42);
        workerDone = true;
    });
    // Pump before joining: joining first would leave the main thread blocked while the worker's
    // sync waits for it, and neither would ever return.
    ASSERT_TRUE(pumpUntil([&] { return workerDone.load(); }));
    worker.join();
}

TEST(DispatchQueue, MainQueueAsyncAfterFollowsVirtualTime) {
    auto main = DispatchQueue::main();
    double start = RunLoop::main().now();
    std::vector<double> firedAt;
    main->asyncAfter(2.0, [&] { firedAt.push_back(RunLoop::main().now() - start); });
    main->asyncAfter(1.0, [&] { firedAt.push_back(RunLoop::main().now() - start); });
    // runUntilIdle runs what is ready without moving the virtual clock, so neither delayed task is
    // due yet.
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(firedAt.empty());
    // Moving the clock 3 seconds makes both tasks due. They fire in order of due time (1.0 before
    // 2.0), though they were posted the other way round, and each fires at exactly its delay.
    RunLoop::main().advance(3.0);
    EXPECT_THAT(firedAt, testing::Pointwise(testing::DoubleNear(1e-9), { 1.0, 2.0 }));
}

TEST(DispatchQueueDeathTest, MainQueueSyncFromTheMainThreadIsAnError) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserted in debug builds only";
#else
    // The threadsafe style re-runs the test binary for the death check, which matters once queue
    // threads from earlier tests exist in the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(DispatchQueue::main()->sync([] {}), "sync on the main queue from the main thread");
#endif
}

TEST(DispatchQueue, SerialQueueRunsTasksOneAtATimeInOrderOnItsOwnThread) {
    auto queue = DispatchQueue::createSerial("test.serial");
    EXPECT_EQ(queue->label(), "test.serial");
    EXPECT_FALSE(queue->isCurrent());
    std::mutex mutex;
    std::vector<int> ran;
    std::set<std::thread::id> threads;
    std::atomic<int> running { 0 };
    std::atomic<int> mostAtOnce { 0 };
    std::atomic<bool> alwaysCurrent { true };
    // Posted from several threads at once; each thread's tasks must keep their order.
    std::vector<std::thread> posters;
    posters.reserve(4);
    for (int poster = 0; poster < 4; ++poster) {
        posters.emplace_back([&, poster] {
            for (int i = 0; i < 100; ++i) {
                // Each value packs poster and order: poster 2's task 37 is 2037, so value / 1000
                // gives the poster and value % 1000 its place.
                queue->async([&, value = poster * 1000 + i] {
                    // running counts the tasks inside this body at once; on a serial queue it
                    // never passes 1, and mostAtOnce records the peak.
                    int now = ++running;
                    mostAtOnce = std::max(mostAtOnce.load(), now);
                    alwaysCurrent =
                        alwaysCurrent && queue->isCurrent() && !RunLoop::main().isCurrentThreadMain();
                    std::this_thread::yield();
                    {
                        std::lock_guard lock(mutex);
                        ran.push_back(value);
                        threads.insert(std::this_thread::get_id());
                    }
                    --running;
                });
            }
        });
    }
    for (auto& poster : posters) {
        poster.join();
    }
    // An empty sync acts as a barrier: it returns only after every task queued before it has run.
    queue->sync([] {});  // everything queued before has run
    std::lock_guard lock(mutex);
    ASSERT_EQ(ran.size(), 400U);
    // Starting at -1 lets each poster's task 0 pass the strictly-greater check.
    std::vector<int> lastOfPoster(4, -1);
    for (int value : ran) {
        EXPECT_GT(value % 1000, lastOfPoster[static_cast<std::size_t>(value / 1000)]);
        lastOfPoster[static_cast<std::size_t>(value / 1000)] = value % 1000;
    }
    EXPECT_EQ(mostAtOnce.load(), 1);
    EXPECT_EQ(threads.size(), 1U);
    EXPECT_TRUE(alwaysCurrent);
}

TEST(DispatchQueue, SyncOnASerialQueueRunsThereAndWaits) {
    auto queue = DispatchQueue::createSerial("test.sync");
    std::vector<std::string> steps;
    // The async task is queued before the sync one, so it must run first even though sync waits.
    queue->async([&] { steps.emplace_back("queued first"); });
    bool ranOnQueue = false;
    queue->sync([&] {
        ranOnQueue = queue->isCurrent();
        steps.emplace_back("sync");
    });
    EXPECT_TRUE(ranOnQueue);
    EXPECT_EQ(steps, (std::vector<std::string> { "queued first", "sync" }));
}

TEST(DispatchQueue, ADroppedSerialQueueStillRunsItsPendingWork) {
    std::atomic<int> ran { 0 };
    std::weak_ptr<DispatchQueue> watch;
    {
        auto queue = DispatchQueue::createSerial("test.dropped");
        watch = queue;
        for (int i = 0; i < 10; ++i) {
            queue->async([&] { ++ran; });
        }
        // The delayed task counts as pending work too: the 10 immediate tasks plus this one make
        // the 11 awaited below.
        queue->asyncAfter(0.01, [&] { ++ran; });
    }
    // The queue outlives its last outside reference until its pending work has run and then goes
    // away, which the expired weak_ptr shows.
    ASSERT_TRUE(pumpUntil([&] { return ran == 11 && watch.expired(); }));
}

TEST(DispatchQueue, SerialQueueAsyncAfterWaitsRealTimeAndKeepsOrderOfEqualDelays) {
    auto queue = DispatchQueue::createSerial("test.after");
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<double> waited;
    auto scheduled = std::chrono::steady_clock::now();
    auto record = [&](int value) {
        std::lock_guard lock(mutex);
        ran.push_back(value);
        waited.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - scheduled).count());
    };
    queue->asyncAfter(0.03, [&] { record(1); });
    // Equal delays keep their posting order. Only a lower bound on the wait is checked, since real
    // time can only run late.
    queue->asyncAfter(0.03, [&] { record(2); });
    ASSERT_TRUE(pumpUntil([&] {
        std::lock_guard lock(mutex);
        return ran.size() == 2;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(ran, (std::vector<int> { 1, 2 }));
    EXPECT_GE(waited.front(), 0.03);
}

TEST(DispatchQueue, GlobalQueueRunsTasksConcurrently) {
    auto global = DispatchQueue::global();
    // Two tasks that each wait for the other: they finish only when they run at the same time.
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    std::atomic<int> finished { 0 };
    std::atomic<bool> onGlobal { true };
    for (int i = 0; i < 2; ++i) {
        global->async([&] {
            onGlobal = onGlobal && global->isCurrent();
            std::unique_lock lock(mutex);
            ++arrived;
            changed.notify_all();
            // Each task waits for the other to arrive. On a queue running one task at a time, the
            // first would time out after kPatience and never count as finished.
            if (changed.wait_for(lock, kPatience, [&] { return arrived == 2; })) {
                ++finished;
            }
        });
    }
    ASSERT_TRUE(pumpUntil([&] { return finished == 2; }));
    EXPECT_TRUE(onGlobal);
    // The test thread itself is not a global-queue thread.
    EXPECT_FALSE(global->isCurrent());
}

TEST(DispatchQueue, WaitingForTheGlobalQueueCoversWhatItsTasksHoldAndLetGo) {
    // What a task holds goes away with the task, before the queue counts as idle.
    struct Held {
        explicit Held(std::atomic<bool>& flag) : released(flag) {}
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() {
            // Sleeping before setting the flag means a wait that returns before the task's
            // captures are destroyed still sees released as false.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            released = true;
        }
        std::atomic<bool>& released;
    };
    std::atomic<bool> released { false };
    std::atomic<bool> release { false };
    auto held = std::make_shared<Held>(released);
    // The closure holds the only reference to Held, so Held is destroyed exactly when the task's
    // closure is.
    DispatchQueue::global()->async([held = std::move(held), &release] {
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // A task still running: the wait gives up and says so.
    EXPECT_FALSE(DispatchQueue::waitUntilGlobalQueueIsIdle(0.05));
    EXPECT_FALSE(released);
    release = true;
    // Now the wait succeeds only after the task has finished and its closure, with Held and its 50
    // ms sleep, is gone.
    EXPECT_TRUE(DispatchQueue::waitUntilGlobalQueueIsIdle(5));
    EXPECT_TRUE(released);
}

TEST(DispatchQueue, NestedDispatchAcrossQueuesEndsOnTheMainThread) {
    // The usual round trip: work on a background queue, result handed back to the main queue.
    auto serial = DispatchQueue::createSerial("test.roundtrip");
    std::vector<std::string> steps;
    serial->async([&] {
        DispatchQueue::global()->async(
            [&] { DispatchQueue::main()->async([&] { steps.emplace_back("main"); }); });
    });
    // The last hop lands on the main queue, so the loop must be pumped for it to run.
    ASSERT_TRUE(pumpUntil([&] { return !steps.empty(); }));
    EXPECT_EQ(steps, (std::vector<std::string> { "main" }));
}
