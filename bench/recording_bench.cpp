// Screen recording: the main thread's frame time of a board-like screen while the device records, next to
// the same frame without recording (the ratio of their CPU times is the goal: 1.1 at most, measured in
// alternating blocks within one run); and the encoder's throughput at 1170 x 2532 pixels, in frames a
// second (goal: 30 at least). The goals are in bench/goals/recording.tsv.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/AppContainer.h"
#include "platform/host/ScreenCompositor.h"
#include "platform/media/ScreenRecorder.h"
#include "platform/media/VideoEncoder.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

std::filesystem::path benchFolder() {
    auto folder =
        std::filesystem::temp_directory_path() / ("lumaro-recording-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// Sixteen cards on a green table, one of which turns over each frame.
struct Board {
    std::shared_ptr<Window> window = Window::create();
    std::vector<std::shared_ptr<View>> cards;
    int turn { 0 };

    Board() {
        window->setBackgroundColor(Color::rgba(0.1, 0.5, 0.3));
        for (int i = 0; i < 16; ++i) {
            const int column = i % 4;
            const int row = i / 4;
            auto card = View::create({ 20 + 90.0 * column, 150 + 130.0 * row, 80, 120 });
            card->setBackgroundColor(Color::whiteColor());
            window->addSubview(card);
            cards.push_back(card);
        }
        window->makeKeyAndVisible();
    }
    void turnOne() {
        auto& card = cards[static_cast<std::size_t>(turn % 16)];
        card->setBackgroundColor((turn / 16) % 2 == 0 ? Color::redColor() : Color::whiteColor());
        ++turn;
    }
};

// The board composed as the host does it, with the device's recorder attached (and recording when
// asked); the recorder is stopped and its folder removed at the end.
class ComposedBoard {
public:
    explicit ComposedBoard(bool recording) : m_recording(recording) {
        m_compositor.compose();
        auto& recorder = ScreenRecorder::shared();
        recorder.setFolder(benchFolder());
        recorder.setSaver(
            [](const std::filesystem::path&, const Date&) { return std::optional<std::string>(); });
        recorder.attachHostCompositor(&m_compositor);
        if (m_recording) {
            recorder.start();
        }
    }
    ~ComposedBoard() {
        auto& recorder = ScreenRecorder::shared();
        if (m_recording) {
            recorder.stop();
            recorder.waitUntilIdle();
        }
        recorder.attachHostCompositor(nullptr);
        std::filesystem::remove_all(benchFolder());
    }
    ComposedBoard(const ComposedBoard&) = delete;
    ComposedBoard& operator=(const ComposedBoard&) = delete;

    // One frame: a card turns, the screen is composed, and the recorder takes its part unless skipped.
    void frame(bool recorderPart) {
        m_board.turnOne();
        m_compositor.compose();
        if (recorderPart) {
            ScreenRecorder::shared().hostComposed();
        }
    }

private:
    bool m_recording;
    Board m_board;
    ScreenCompositor m_compositor;
};

void boardFrame(benchmark::State& state, bool recording) {
    ComposedBoard board(recording);
    for (auto _ : state) {
        board.frame(true);
    }
}

double threadProcessorSeconds() {
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The frame while recording against the frame without, in alternating blocks of the same run: the two
// benchmarks below run seconds apart, and on a virtual machine the same frame's time moves by a third
// between such runs, more than the recorder's share. Without recording, the recorder's part of a frame is
// a look at whether it records, so a block without is a block whose frames skip that part. Reports
// "frame_ratio": the processor time of the frames with the recorder's part over those without.
void BM_BoardFrameRecordingRatio(benchmark::State& state) {
    constexpr int kBlock = 32;  // frames of each kind per iteration
    double with = 0;
    double without = 0;
    {
        ComposedBoard board(true);
        for (auto _ : state) {
            const double start = threadProcessorSeconds();
            for (int i = 0; i < kBlock; ++i) {
                board.frame(false);
            }
            const double middle = threadProcessorSeconds();
            for (int i = 0; i < kBlock; ++i) {
                board.frame(true);
            }
            without += middle - start;
            with += threadProcessorSeconds() - middle;
        }
    }
    state.counters["frame_ratio"] = without > 0 ? with / without : 0;
}
BENCHMARK(BM_BoardFrameRecordingRatio)->Unit(benchmark::kMillisecond);

void BM_BoardFrame(benchmark::State& state) {
    boardFrame(state, false);
}
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMillisecond);

void BM_BoardFrameWhileRecording(benchmark::State& state) {
    boardFrame(state, true);
}
BENCHMARK(BM_BoardFrameWhileRecording)->Unit(benchmark::kMillisecond);

// Every picture encoded (the encoder waited for), each a different full-screen picture handed over as
// changed everywhere (the most the encoder's copies and colour conversion can have to do): a band of
// colour that moves down a light screen. Reports frames a second of real time ("frames_per_second").
void BM_EncoderThroughput(benchmark::State& state) {
    constexpr int kWidth = 1170;
    constexpr int kHeight = 2532;
    constexpr int kBand = 40;
    constexpr std::size_t kRowBytes = static_cast<std::size_t>(kWidth) * 4;
    std::vector<std::uint8_t> picture(kRowBytes * kHeight, 0xF0);
    auto file = benchFolder() / "throughput.mp4";
    std::string error;
    auto encoder = VideoEncoder::open(file, { kWidth, kHeight, kWidth, kHeight, false }, error);
    if (!encoder) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto paintBand = [&](int top, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
        for (int row = top; row < top + kBand; ++row) {
            std::uint8_t* pixel = picture.data() + static_cast<std::size_t>(row) * kRowBytes;
            for (int x = 0; x < kWidth; ++x, pixel += 4) {
                pixel[0] = blue;
                pixel[1] = green;
                pixel[2] = red;
            }
        }
    };
    int frame = 0;
    auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int band = (frame * kBand) % (kHeight - kBand);
        paintBand(band, 0x30, 0x90, 0xD0);
        encoder->submit(picture.data(), kWidth * 4, { 0, 0, kWidth, kHeight }, frame / 30.0, false, true);
        paintBand(band, 0xF0, 0xF0, 0xF0);
        ++frame;
    }
    encoder->finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["frames_per_second"] = seconds > 0 ? frame / seconds : 0;
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove_all(benchFolder());
}
BENCHMARK(BM_EncoderThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
