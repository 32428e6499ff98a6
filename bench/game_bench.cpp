// Drawing the real game on the phone profile (390 x 844 points at 3x): a whole frame of the board
// with its sixteen card images beside a memcpy of a frame, the frames of a card turning over, drawn
// and composed, and the snapshot a report takes with its JPEG beside libjpeg-turbo alone on the same
// pixels.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "game/AppDelegate.h"
#include "game/GameClasses.h"
#include "game/GameViewController.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/host/ScreenCompositor.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibViewController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "tests/support/TempDirectory.h"

namespace {

using lumaro::AppDelegate;
using lumaro::GameViewController;

// The game launched in this process with a board of the first style on screen.
struct RunningBoard {
    lumaro::testing::TempDirectory container;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<GameViewController> board;

    RunningBoard() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // the game's sounds play to a silent device
        auto& loop = platform::RunLoop::main();
        loop.bindToCurrentThread();
        loop.setVirtualTime(true);
        platform::AppContainer::setRoot(container.path());
        platform::Bundle::setMainBundlePath(LUMARO_APP_DIR);
        platform::DeviceProfile::setCurrent(*platform::DeviceProfile::named("iphone"));
        lumaro::registerGameClasses();
        delegate = AppDelegate::create();
        delegate->didFinishLaunching(platform::Application::shared());
        board = platform::NibViewController::create<GameViewController>("GameViewController").value;
        board->setSelectGame(0);
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(
            delegate->window()->rootViewController());
        navigation->pushViewController(board, false);
        loop.runUntilIdle();
    }
};

void BM_GameBoardFullFrame(benchmark::State& state) {
    RunningBoard game;
    platform::Renderer renderer(game.delegate->window());
    renderer.render();
    for (auto _ : state) {
        game.delegate->window()->setNeedsDisplay();
        benchmark::DoNotOptimize(renderer.render());
    }
    state.counters["views"] = static_cast<double>(renderer.stats().viewsDrawn);
}
BENCHMARK(BM_GameBoardFullFrame)->Unit(benchmark::kMillisecond);

// The baseline of a full frame: copying the screen's pixels (1170 x 2532, 4 bytes each) once.
void BM_FrameMemcpy(benchmark::State& state) {
    const std::size_t bytes = std::size_t { 1170 } * 2532 * 4;
    std::vector<unsigned char> from(bytes, 0x5a);
    std::vector<unsigned char> to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMillisecond);

// The board as the window's host shows it: composed, and offered to snapshots as the current picture.
struct ShownBoard : RunningBoard {
    platform::ScreenCompositor compositor;

    ShownBoard() {
        compositor.compose();
        platform::Application::shared().setCurrentScreenPictureSource(
            [this] { return compositor.currentScreenPicture(); });
    }
    ~ShownBoard() { platform::Application::shared().setCurrentScreenPictureSource(nullptr); }
    ShownBoard(const ShownBoard&) = delete;
    ShownBoard& operator=(const ShownBoard&) = delete;
};

// A shake's snapshot of the board on screen and its JPEG at quality 0.8, as a report sends it.
void BM_SnapshotAndJpeg(benchmark::State& state) {
    ShownBoard game;
    for (auto _ : state) {
        auto image = platform::Application::shared().snapshotScreen();
        auto jpeg = image->jpegData(0.8);
        benchmark::DoNotOptimize(jpeg);
    }
}
BENCHMARK(BM_SnapshotAndJpeg)->Unit(benchmark::kMillisecond);

// libjpeg-turbo alone on the same pixels (the composed board), at quality 80 into memory.
void BM_JpegAloneOnBoardPixels(benchmark::State& state) {
    ShownBoard game;
    const std::uint8_t* pixels = game.compositor.pixels();
    const int stride = game.compositor.stride();
    for (auto _ : state) {
        jpeg_compress_struct info {};
        jpeg_error_mgr error {};
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(game.compositor.pixelWidth());
        info.image_height = static_cast<JDIMENSION>(game.compositor.pixelHeight());
        info.input_components = 4;
        info.in_color_space = JCS_EXT_BGRX;  // cairo's ARGB32 in little-endian memory
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 80, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            auto* row =
                const_cast<JSAMPLE*>(pixels + static_cast<std::ptrdiff_t>(info.next_scanline) * stride);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        benchmark::DoNotOptimize(size);
        std::free(buffer);  // NOLINT(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
    }
}
BENCHMARK(BM_JpegAloneOnBoardPixels)->Unit(benchmark::kMillisecond);

// Cards are tapped one after another and turn over: times `drawFrame` for each frame of their
// animations, a sixtieth of a second apart. `busy` tells whether the last turn still moves.
template <typename Busy, typename DrawFrame>
void timeCardTurningFrames(benchmark::State& state, RunningBoard& game, Busy busy, DrawFrame drawFrame) {
    auto& loop = platform::RunLoop::main();
    drawFrame();
    int slot = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!busy()) {
            // Settled: close any card left open and turn the next one.
            loop.advance(2);
            loop.runUntilIdle();
            drawFrame();
            game.board->cardAt(slot)->sendActions(platform::ControlEvent::touchUpInside);
            slot = (slot + 1) % GameViewController::cardCount;
        }
        loop.advance(1.0 / 60);
        loop.runUntilIdle();
        state.ResumeTiming();
        drawFrame();
    }
}

void BM_GameBoardCardTurning(benchmark::State& state) {
    RunningBoard game;
    platform::Renderer renderer(game.delegate->window());
    timeCardTurningFrames(
        state, game, [&] { return renderer.needsDisplay(); },
        [&] { benchmark::DoNotOptimize(renderer.render()); });
    state.counters["points2"] = renderer.stats().damagedArea;
}
BENCHMARK(BM_GameBoardCardTurning)->Unit(benchmark::kMicrosecond);

// The same frames as the host composes them into the screen's picture (renderer included).
void BM_GameScreenComposeCardTurning(benchmark::State& state) {
    RunningBoard game;
    platform::ScreenCompositor compositor;
    timeCardTurningFrames(
        state, game, [&] { return compositor.needsCompose(); },
        [&] { benchmark::DoNotOptimize(compositor.compose()); });
    state.counters["pixels"] = compositor.changedPixels().width() * compositor.changedPixels().height();
}
BENCHMARK(BM_GameScreenComposeCardTurning)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
