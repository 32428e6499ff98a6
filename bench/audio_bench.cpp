// The game's music ("sound.mp3") as the launch makes its player, on the calling (main) thread.
// - BM_CreateMusicPlayer: making the player; the decoding on the global queue is waited for outside
//   the timing, so that each player starts from the same state.
// - BM_OpenMusicFile: the baseline, opening the file alone (what making the player cannot do without).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/media/AudioFileDecoder.h"
#include "platform/media/AudioPlayer.h"

namespace {

std::string musicPath() {
    return std::string(LUMARO_APP_DIR) + "/sound.mp3";
}

void BM_OpenMusicFile(benchmark::State& state) {
    for (auto _ : state) {
        auto decoder = platform::AudioFileDecoder::open(musicPath());
        if (!decoder) {
            state.SkipWithError("cannot open the music");
            return;
        }
        benchmark::DoNotOptimize(decoder);
    }
}
BENCHMARK(BM_OpenMusicFile)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_CreateMusicPlayer(benchmark::State& state) {
    for (auto _ : state) {
        auto player = platform::AudioPlayer::createWithContentsOfFile(musicPath());
        state.PauseTiming();
        if (!player) {
            state.SkipWithError("cannot open the music");
            return;
        }
        platform::DispatchQueue::waitUntilGlobalQueueIsIdle(10);
        player.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateMusicPlayer)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
