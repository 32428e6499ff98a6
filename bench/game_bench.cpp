// Drawing the real game on the phone profile (390 x 844 points at 3x): a whole frame of the board
// with its sixteen card images, and the frames of a card turning over, drawn and composed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "game/AppDelegate.h"
#include "game/GameClasses.h"
#include "game/GameViewController.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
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
