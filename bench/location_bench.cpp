// Reverse geocoding: the nearest city through the gazetteer's latitude index, against the baseline
// of looking at every city, for positions in cities, in the countryside and on the open sea.
#include <benchmark/benchmark.h>

#include <array>

#include "platform/location/Gazetteer.h"

namespace {

constexpr std::array<platform::Location, 6> kPositions { {
    { 48.8566, 2.3522 },    // a capital
    { 35.6762, 139.6503 },  // a dense region
    { -33.9249, 18.4241 },  // a coast
    { 64.1466, -21.9426 },  // the far north
    { 0, 0 },               // the open sea: no place
    { -23.7, 133.88 },      // an inland town far from others
} };

void BM_NearestIndexed(benchmark::State& state) {
    const auto& gazetteer = platform::Gazetteer::shared();  // indexed once, outside the measure
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gazetteer.nearest(kPositions[i++ % kPositions.size()]));
    }
}
BENCHMARK(BM_NearestIndexed);

void BM_NearestByScanningEveryCity(benchmark::State& state) {
    const auto& gazetteer = platform::Gazetteer::shared();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gazetteer.nearestByScan(kPositions[i++ % kPositions.size()]));
    }
}
BENCHMARK(BM_NearestByScanningEveryCity);

}  // namespace

BENCHMARK_MAIN();
