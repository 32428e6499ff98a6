// Costs of the interface toolkit on the phone profile (390 x 844 points at 3x): drawing a whole frame
// of a game-like screen of about thirty views, redrawing after one view changes, a frame with
// nothing to redraw, and the screen snapshot that a bug report takes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// A view that draws one line of text, standing in for a label.
class CaptionView : public View {
public:
    static std::shared_ptr<CaptionView> create(const Rect& frame, std::string text) {
        auto view = std::shared_ptr<CaptionView>(new CaptionView(frame));
        view->m_layout.setText(std::move(text));
        view->m_layout.setWidth(frame.width());
        view->m_layout.setAlignment(TextAlignment::center);
        return view;
    }
    void draw(GraphicsContext& context, const Rect&) override { m_layout.draw(context, { 0, 0 }); }

private:
    explicit CaptionView(const Rect& frame) : View(frame) {}
    TextLayout m_layout { {}, Font::boldSystemFont(17), Color::whiteColor() };
};

// The board: a bar with two counters and a round button, sixteen cards (rounded, bordered, with a
// shadow), a quit button and a title: 30 views under the window.
struct Board {
    std::shared_ptr<Window> window = Window::create();
    std::shared_ptr<View> root = View::create(window->bounds());
    std::vector<std::shared_ptr<View>> cards;

    Board() {
        root->setBackgroundColor(Color::rgba(0.1, 0.5, 0.3));
        window->addSubview(root);
        auto bar = View::create({ 0, 47, 390, 60 });
        bar->setBackgroundColor(Color::rgba(0.1, 1.0, 0.1));
        root->addSubview(bar);
        bar->addSubview(CaptionView::create({ 10, 18, 120, 24 }, "Pairs: 0"));
        bar->addSubview(CaptionView::create({ 260, 18, 120, 24 }, "Turns: 0"));
        auto music = View::create({ 170, 5, 50, 50 });
        music->setBackgroundColor(Color::systemBlueColor());
        music->layer()->setCornerRadius(25);
        music->setClipsToBounds(true);
        bar->addSubview(music);
        for (int i = 0; i < 16; ++i) {
            auto card = View::create({ 15 + (i % 4) * 92.0, 140 + (i / 4) * 140.0, 84, 124 });
            card->setBackgroundColor(Color::white(0.95));
            card->layer()->setCornerRadius(8);
            card->layer()->setBorderWidth(2);
            card->layer()->setBorderColor(Color::darkGrayColor());
            card->layer()->setShadowOpacity(0.5);
            card->layer()->setShadowOffset({ 0, 3 });
            card->layer()->setShadowRadius(2);
            root->addSubview(card);
            cards.push_back(card);
        }
        auto quit = View::create({ 145, 720, 100, 44 });
        quit->setBackgroundColor(Color::redColor());
        quit->layer()->setCornerRadius(6);
        root->addSubview(quit);
        quit->addSubview(CaptionView::create({ 0, 10, 100, 24 }, "Quit"));
        for (int i = 0; i < 5; ++i) {
            auto dot = View::create({ 100 + i * 40.0, 790, 20, 20 });
            dot->setBackgroundColor(Color::white(1, 0.6));
            dot->layer()->setCornerRadius(10);
            root->addSubview(dot);
        }
        root->addSubview(CaptionView::create({ 0, 110, 390, 24 }, "Lumaro"));
        window->makeKeyAndVisible();
    }
};

void BM_FullFrameRender(benchmark::State& state) {
    Board board;
    Renderer renderer(board.window);
    renderer.render();
    bool flip = false;
    for (auto _ : state) {
        // A change of the root's colour redraws the whole screen.
        flip = !flip;
        board.root->setBackgroundColor(flip ? Color::rgba(0.1, 0.5, 0.3) : Color::rgba(0.1, 0.4, 0.3));
        benchmark::DoNotOptimize(renderer.render());
    }
    state.counters["views"] = static_cast<double>(renderer.stats().viewsDrawn);
}
BENCHMARK(BM_FullFrameRender)->Unit(benchmark::kMillisecond);

void BM_RedrawAfterOneChange(benchmark::State& state) {
    Board board;
    Renderer renderer(board.window);
    renderer.render();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        board.cards[5]->setBackgroundColor(flip ? Color::yellowColor() : Color::white(0.95));
        benchmark::DoNotOptimize(renderer.render());
    }
    state.counters["views"] = static_cast<double>(renderer.stats().viewsDrawn);
    state.counters["points2"] = renderer.stats().damagedArea;
}
BENCHMARK(BM_RedrawAfterOneChange)->Unit(benchmark::kMicrosecond);

void BM_FrameWithNothingChanged(benchmark::State& state) {
    Board board;
    Renderer renderer(board.window);
    renderer.render();
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer.render());
    }
}
BENCHMARK(BM_FrameWithNothingChanged)->Unit(benchmark::kNanosecond);

void BM_SnapshotScreen(benchmark::State& state) {
    Board board;
    for (auto _ : state) {
        auto image = Application::shared().snapshotScreen();
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_SnapshotScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
