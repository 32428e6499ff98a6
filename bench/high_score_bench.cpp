// Reading the high-score file with 100 to 10000 saved results: the time should grow in step with the
// number of results.
#include <benchmark/benchmark.h>

#include "game/HighScoreFile.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TempDirectory.h"

namespace {

// Writes a high-score file of range(0) entries, then times only HighScoreFile::read. Each entry
// holds a fixed date and a score of 10 + i % 30, so i = 35 gives "15".
void BM_HighScoreRead(benchmark::State& state) {
    lumaro::testing::TempDirectory container;
    platform::AppContainer::setRoot(container.path());
    platform::PlistDictionary dictionary;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        dictionary["Score" + std::to_string(i)] =
            platform::PlistValue(platform::PlistArray { "2026-12-14 16:00:00", std::to_string(10 + i % 30) });
    }
    // The file's folder is made first; a failed write skips the benchmark rather than timing reads
    // of a missing file.
    std::filesystem::create_directories(lumaro::HighScoreFile::path().parent_path());
    if (!platform::PropertyList::writeFile(platform::PlistValue(dictionary), lumaro::HighScoreFile::path())
             .ok()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    for (auto _ : state) {
        auto entries = lumaro::HighScoreFile::read();
        benchmark::DoNotOptimize(entries);
    }
    // Gives the entry count as n, so Complexity(oN) fits the timings against it.
    state.SetComplexityN(state.range(0));
}

// A multiplier of 10 over 100 to 10000 runs 100, 1000 and 10000 entries.
BENCHMARK(BM_HighScoreRead)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
