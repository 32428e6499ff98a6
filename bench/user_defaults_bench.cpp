// User-defaults write latency: a change in memory, and a change written to disk at once.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TempDirectory.h"

namespace {

// The store lives in a temporary container, never in the user's.
struct BenchContainer {
    BenchContainer() {
        platform::AppContainer::setRoot(folder.path());
        platform::UserDefaults::resetStandardForTesting();
    }
    ~BenchContainer() { platform::UserDefaults::resetStandardForTesting(); }
    BenchContainer(const BenchContainer&) = delete;
    BenchContainer& operator=(const BenchContainer&) = delete;

    lumaro::testing::TempDirectory folder;
};

// A store holding `keys` settings besides the one that changes, as an application's would.
std::shared_ptr<platform::UserDefaults> filledStore(std::int64_t keys) {
    auto defaults = platform::UserDefaults::standard();
    for (std::int64_t i = 0; i < keys; ++i) {
        defaults->setString("QVKZ_setting" + std::to_string(i), "a value of moderate length");
    }
    defaults->synchronize();
    return defaults;
}

void setValue(benchmark::State& state) {
    BenchContainer container;
    auto defaults = filledStore(state.range(0));
    std::int64_t counter = 0;
    for (auto _ : state) {
        defaults->setInteger("QVKZ_counter", ++counter);
    }
}
BENCHMARK(setValue)->Arg(16)->Arg(256);

void setValueAndSynchronize(benchmark::State& state) {
    BenchContainer container;
    auto defaults = filledStore(state.range(0));
    std::int64_t counter = 0;
    for (auto _ : state) {
        defaults->setInteger("QVKZ_counter", ++counter);
        benchmark::DoNotOptimize(defaults->synchronize());
    }
}
BENCHMARK(setValueAndSynchronize)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
