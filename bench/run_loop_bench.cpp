// Main run loop throughput: tasks handed to the main queue from another thread, and tasks posted and
// run on the loop's own thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

namespace {

using platform::DispatchQueue;
using platform::RunLoop;

// A worker thread dispatches `batch` tasks to the main queue; the main thread runs them all.
void mainQueueDispatchFromAnotherThread(benchmark::State& state) {
    auto& loop = RunLoop::main();
    loop.bindToCurrentThread();
    const auto batch = static_cast<int>(state.range(0));
    auto main = DispatchQueue::main();
    for (auto _ : state) {
        int ran = 0;  // touched on the main thread only
        std::thread producer([&] {
            for (int i = 0; i < batch; ++i) {
                main->async([&ran] { ++ran; });
            }
        });
        bool done = loop.runUntil([&] { return ran == batch; }, std::chrono::seconds(30));
        producer.join();
        if (!done) {
            state.SkipWithError("the main loop did not run every task");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(mainQueueDispatchFromAnotherThread)->Arg(10000)->UseRealTime();

// The main thread posts one task and runs it, again and again.
void postAndRunOnTheSameThread(benchmark::State& state) {
    auto& loop = RunLoop::main();
    loop.bindToCurrentThread();
    int ran = 0;
    for (auto _ : state) {
        loop.post([&ran] { ++ran; });
        loop.runUntilIdle();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(postAndRunOnTheSameThread);

// The main thread posts a batch of tasks, then runs them in one turn of the loop.
void postBatchThenRunOnTheSameThread(benchmark::State& state) {
    auto& loop = RunLoop::main();
    loop.bindToCurrentThread();
    const auto batch = static_cast<int>(state.range(0));
    int ran = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            loop.post([&ran] { ++ran; });
        }
        loop.runUntilIdle();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(postBatchThenRunOnTheSameThread)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
