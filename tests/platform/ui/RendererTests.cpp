/*
 * Tests for Renderer, which draws a window's view tree into an image and, on later render() calls,
 * redraws only the damaged area while skipping views covered by opaque views above them. Each test
 * builds a tree, calls render(), and then checks stats() counters, needsDisplay() and pixels of
 * image(). Several tests compare the incremental picture with Renderer::drawPlaced on a fresh
 * ImageContext of the same size and scale, which is a full drawing of everything. The last two
 * tests do the same for ScreenCompositor frames against Application::snapshotScreen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/host/ScreenCompositor.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SamePixels.h"

using platform::AffineTransform;
using platform::Color;
using platform::GraphicsContext;
using platform::Rect;
using platform::Renderer;
using platform::RunLoop;
using platform::View;
using platform::Window;

namespace {

// A 100 x 100 window (white) holding a grey panel and, on it, a 5 x 4 grid of 10 x 10 tiles.
struct Scene {
    std::shared_ptr<Window> window = Window::create({ 0, 0, 100, 100 });
    std::shared_ptr<View> panel = View::create({ 0, 0, 100, 100 });
    std::vector<std::shared_ptr<View>> tiles;
    // Members are initialised in declaration order, so the renderer is attached to the window
    // before the constructor body adds the panel and tiles; the first render() still has to draw
    // the whole window.
    Renderer renderer { window };

    Scene() {
        window->setBackgroundColor(Color::whiteColor());
        panel->setBackgroundColor(Color::grayColor());
        window->addSubview(panel);
        for (int i = 0; i < 20; ++i) {
            const int row = i / 5;
            // Tile i sits in column i % 5 and row i / 5 on a 20-point stride with a 5-point
            // margin, so i = 7 is at column 2, row 1, giving (45, 25, 10, 10), and i = 0 is at (5,
            // 5, 10, 10).
            auto tile = View::create({ 5.0 + 20 * (i % 5), 5.0 + 20 * row, 10, 10 });
            tile->setBackgroundColor(Color::blueColor());
            panel->addSubview(tile);
            tiles.push_back(tile);
        }
        window->makeKeyAndVisible();
    }
};

// Counts its draw() calls and the dirty rectangles they were given.
class Canvas : public View {
public:
    static std::shared_ptr<Canvas> create(const Rect& frame) {
        return std::shared_ptr<Canvas>(new Canvas(frame));
    }
    // Each rectangle is in the canvas's own coordinates, not the window's, as the partial-redraw
    // test shows.
    std::vector<Rect> dirtyRects;
    void draw(GraphicsContext& context, const Rect& dirty) override {
        dirtyRects.push_back(dirty);
        // The red square at the local origin lets a pixel near the canvas's top-left corner show
        // whether draw() painted there.
        context.fillRect({ 0, 0, 5, 5 }, Color::redColor());
    }

private:
    // The private constructor forces callers through create(), so every Canvas is owned by a
    // shared_ptr like other views.
    explicit Canvas(const Rect& frame) : View(frame) {}
};

}  // namespace

TEST(Renderer, UnchangedTreeDrawsNothing) {
    Scene s;
    EXPECT_TRUE(s.renderer.needsDisplay());
    EXPECT_TRUE(s.renderer.render());
    EXPECT_EQ(s.renderer.stats().viewsDrawn, 21u);  // the panel and its tiles: the panel hides the window
    EXPECT_EQ(s.renderer.stats().damage, (Rect { 0, 0, 100, 100 }));

    EXPECT_FALSE(s.renderer.needsDisplay());
    EXPECT_FALSE(s.renderer.render());
    // A render() with no change returns false and is counted as skipped, not drawn.
    EXPECT_EQ(s.renderer.stats().framesDrawn, 1u);
    EXPECT_EQ(s.renderer.stats().framesSkipped, 1u);

    // Setting a value to what it already is changes nothing either.
    s.tiles[3]->setBackgroundColor(Color::blueColor());
    s.tiles[3]->setFrame(s.tiles[3]->frame());
    EXPECT_FALSE(s.renderer.needsDisplay());
}

TEST(Renderer, OneChangeRedrawsOnlyItsRect) {
    Scene s;
    s.renderer.render();
    auto before = s.renderer.image();

    s.tiles[7]->setBackgroundColor(Color::redColor());  // the tile at (45, 25)
    EXPECT_TRUE(s.renderer.needsDisplay());
    ASSERT_TRUE(s.renderer.render());
    // The panel sits at the window origin, so the damage is exactly tile 7's frame, with an area
    // of 10 × 10 = 100.
    EXPECT_EQ(s.renderer.stats().damage, (Rect { 45, 25, 10, 10 }));
    EXPECT_DOUBLE_EQ(s.renderer.stats().damagedArea, 100);
    EXPECT_EQ(s.renderer.stats().viewsDrawn, 1u);  // the opaque tile hides what lies below it

    auto after = s.renderer.image();
    // (50, 30) is inside tile 7, (10, 10) is inside the untouched tile 0, and (1, 1) is in the
    // panel's margin outside every tile.
    EXPECT_PIXEL(*after, (platform::Point { 50, 30 }), Color::redColor());
    EXPECT_PIXEL(*after, (platform::Point { 10, 10 }), Color::blueColor());
    EXPECT_PIXEL(*after, (platform::Point { 1, 1 }), Color::grayColor());
    EXPECT_FALSE(s.renderer.needsDisplay());
}

TEST(Renderer, WhatAnOpaqueViewHidesIsNotDrawnAndWhatShowsThroughIs) {
    // A canvas on the window under a panel that covers it, unless the panel lets it show through.
    struct Case {
        const char* name;
        std::function<void(View&)> change;
        // Whether the canvas, which lies under the panel, should receive a draw() call.
        bool canvasDrawn;
    };
    const Case cases[] = {
        { "opaque", [](View&) {}, false },
        { "translucent colour", [](View& v) { v.setBackgroundColor(Color::white(0.5, 0.5)); }, true },
        { "no colour", [](View& v) { v.setBackgroundColor(std::nullopt); }, true },
        { "view alpha", [](View& v) { v.setAlpha(0.5); }, true },
        { "rounded", [](View& v) { v.layer()->setCornerRadius(4); }, true },
        { "rotated", [](View& v) { v.setTransform(platform::AffineTransform::rotation(0.1)); }, true },
        { "short of the edge",
          [](View& v) {
              // A height of 99.5 leaves a half-point strip at the bottom uncovered, so the panel
              // no longer hides the whole canvas.
              v.setFrame({ 0, 0, 100, 99.5 });
          },
          true },
    };
    for (const auto& c : cases) {
        auto window = Window::create({ 0, 0, 100, 100 });
        window->setBackgroundColor(Color::whiteColor());
        auto canvas = Canvas::create({ 0, 0, 100, 100 });
        window->addSubview(canvas);
        auto panel = View::create({ 0, 0, 100, 100 });
        panel->setBackgroundColor(Color::grayColor());
        window->addSubview(panel);
        auto tile = View::create({ 40, 40, 10, 10 });
        tile->setBackgroundColor(Color::blueColor());
        panel->addSubview(tile);
        // The change is applied before the window is shown and the renderer is built, so the first
        // render already sees it.
        c.change(*panel);
        window->makeKeyAndVisible();
        Renderer renderer(window);
        ASSERT_TRUE(renderer.render()) << c.name;
        EXPECT_EQ(!canvas->dirtyRects.empty(), c.canvasDrawn) << c.name;

        // The picture is the one a full drawing of everything gives.
        auto drawn = renderer.image();
        // Same size and scale as the rendered image, so the sampled points land on matching
        // pixels.
        auto full = platform::ImageContext::begin(window->bounds().size, false, drawn->scale());
        Renderer::drawPlaced(full->context(), *window);
        auto expected = full->image();
        // The samples cover the canvas's red corner, the tile, the half-point strip below a
        // shortened panel, and a corner that a rounded panel cuts away.
        for (const platform::Point at : { platform::Point { 2, 2 }, platform::Point { 45, 45 },
                                          platform::Point { 60, 99.7 }, platform::Point { 99, 1 } }) {
            EXPECT_PIXEL(*drawn, at, ui_test::colorAt(*expected, at)) << c.name;
        }
    }
}

TEST(Renderer, MovingRemovingAndHidingRedrawOldAndNewPlaces) {
    Scene s;
    s.renderer.render();

    // Centring at (50, 92) moves the tile's frame from (5, 5, 10, 10) to (45, 87, 10, 10).
    s.tiles[0]->setCenter({ 50, 92 });  // from (5, 5, 10, 10) to (45, 87, 10, 10)
    ASSERT_TRUE(s.renderer.render());
    // The damaged area adds the old and new frames (100 + 100), while the damage rectangle is
    // their union from (5, 5) to (55, 97).
    EXPECT_DOUBLE_EQ(s.renderer.stats().damagedArea, 200);
    EXPECT_EQ(s.renderer.stats().damage, (Rect { 5, 5, 50, 92 }));
    auto image = s.renderer.image();
    // The old place now shows the grey panel, and the new place shows the tile.
    EXPECT_PIXEL(*image, (platform::Point { 10, 10 }), Color::grayColor());
    EXPECT_PIXEL(*image, (platform::Point { 50, 92 }), Color::blueColor());

    s.tiles[1]->removeFromSuperview();  // at (25, 5)
    ASSERT_TRUE(s.renderer.render());
    // Removal damages only the frame the tile left.
    EXPECT_EQ(s.renderer.stats().damage, (Rect { 25, 5, 10, 10 }));
    EXPECT_PIXEL(*s.renderer.image(), (platform::Point { 30, 10 }), Color::grayColor());

    s.tiles[2]->setHidden(true);  // at (45, 5)
    ASSERT_TRUE(s.renderer.render());
    EXPECT_EQ(s.renderer.stats().damage, (Rect { 45, 5, 10, 10 }));
    EXPECT_PIXEL(*s.renderer.image(), (platform::Point { 50, 10 }), Color::grayColor());

    // A change to the panel redraws it and everything on it.
    s.panel->setAlpha(0.5);
    ASSERT_TRUE(s.renderer.render());
    EXPECT_EQ(s.renderer.stats().damage, (Rect { 0, 0, 100, 100 }));
    // A grey panel (0.5) at half alpha over the white window gives 0.5 × 0.5 + 0.5 × 1 = 0.75.
    EXPECT_PIXEL(*s.renderer.image(), (platform::Point { 1, 1 }), Color::rgba(0.75, 0.75, 0.75));
}

TEST(Renderer, RunningAnimationRedrawsEveryFrameUntilItEnds) {
    Scene s;
    s.renderer.render();
    // The arguments are a 1-second duration, no delay and a linear curve. Tile 5 is at column 0,
    // row 1, giving the frame (5, 25, 10, 10).
    View::animate(1.0, 0, platform::ViewAnimationOptions::curveLinear, [&] { s.tiles[5]->setAlpha(0); });
    for (int frame = 0; frame < 3; ++frame) {
        // Three steps of 0.25 seconds reach only 0.75 of the animation, so each frame still has
        // work to do and redraws just that tile.
        RunLoop::main().advance(0.25);
        EXPECT_TRUE(s.renderer.needsDisplay()) << frame;
        EXPECT_TRUE(s.renderer.render()) << frame;
        EXPECT_EQ(s.renderer.stats().damage, (Rect { 5, 25, 10, 10 })) << frame;
    }
    // This step passes the 1-second end, so the next render shows the final alpha of 0, with the
    // grey panel showing through.
    RunLoop::main().advance(0.5);
    EXPECT_TRUE(s.renderer.render());  // the end state
    EXPECT_PIXEL(*s.renderer.image(), (platform::Point { 10, 30 }), Color::grayColor());
    EXPECT_FALSE(s.renderer.needsDisplay());
}

TEST(Renderer, NeedsDisplayInRectRedrawsPartOfACustomView) {
    Scene s;
    auto canvas = Canvas::create({ 0, 80, 40, 20 });
    s.window->addSubview(canvas);
    s.renderer.render();
    ASSERT_EQ(canvas->dirtyRects.size(), 1u);
    // The first draw gives the canvas its whole bounds as the dirty rectangle.
    EXPECT_EQ(canvas->dirtyRects[0], (Rect { 0, 0, 40, 20 }));
    EXPECT_PIXEL(*s.renderer.image(), (platform::Point { 2, 82 }), Color::redColor());

    // The local rect (30, 10) plus the canvas origin (0, 80) gives the window damage (30, 90, 5,
    // 5).
    canvas->setNeedsDisplayInRect({ 30, 10, 5, 5 });
    ASSERT_TRUE(s.renderer.render());
    EXPECT_EQ(s.renderer.stats().damage, (Rect { 30, 90, 5, 5 }));
    ASSERT_EQ(canvas->dirtyRects.size(), 2u);
    EXPECT_EQ(canvas->dirtyRects[1], (Rect { 30, 10, 5, 5 }));
    EXPECT_PIXEL(*s.renderer.image(), (platform::Point { 2, 82 }), Color::redColor());  // left as it was
}

TEST(Renderer, TranslucentViewIsOneGroupAndRoundedClipCutsCorners) {
    auto window = Window::create({ 0, 0, 40, 40 });
    window->setBackgroundColor(Color::whiteColor());
    auto group = View::create({ 0, 0, 40, 20 });
    group->setAlpha(0.5);
    auto left = View::create({ 0, 0, 30, 20 });
    // The two black views overlap from x = 10 to x = 30.
    auto right = View::create({ 10, 0, 30, 20 });
    left->setBackgroundColor(Color::blackColor());
    right->setBackgroundColor(Color::blackColor());
    group->addSubview(left);
    group->addSubview(right);
    window->addSubview(group);
    auto rounded = View::create({ 0, 20, 40, 20 });
    rounded->layer()->setCornerRadius(10);
    rounded->setClipsToBounds(true);
    auto fill = View::create({ 0, 0, 40, 20 });
    fill->setBackgroundColor(Color::redColor());
    rounded->addSubview(fill);
    window->addSubview(rounded);
    window->makeKeyAndVisible();
    Renderer renderer(window);
    renderer.render();
    auto image = renderer.image();
    // Where the two black views overlap, the half-transparent group is as grey as elsewhere.
    EXPECT_PIXEL(*image, (platform::Point { 5, 10 }), Color::white(0.5));
    EXPECT_PIXEL(*image, (platform::Point { 20, 10 }), Color::white(0.5));
    // The rounded view clips its subview's corners away.
    EXPECT_PIXEL(*image, (platform::Point { 0.5, 20.5 }), Color::whiteColor());
    EXPECT_PIXEL(*image, (platform::Point { 20, 30 }), Color::redColor());
}

// The clearest check of how the layer styles combine: one small picture.
TEST(Renderer, GoldenPicture) {
    auto window = Window::create({ 0, 0, 80, 60 });
    window->setBackgroundColor(Color::rgba(230 / 255.0, 250 / 255.0, 252 / 255.0));
    auto card = View::create({ 10, 8, 40, 30 });
    card->setBackgroundColor(Color::white(192 / 255.0));
    card->layer()->setCornerRadius(6);
    card->layer()->setBorderWidth(2);
    card->layer()->setBorderColor(Color::darkGrayColor());
    card->layer()->setShadowOpacity(1);
    card->layer()->setShadowRadius(1);
    card->layer()->setShadowOffset({ 0, 3 });
    card->layer()->setShadowColor(Color::white(160 / 255.0));
    // The badge's y of -6 puts its top 6 points above the card.
    auto badge = View::create({ 28, -6, 20, 20 });  // reaches past the card, which does not clip
    badge->setBackgroundColor(Color::redColor().withAlpha(0.8));
    badge->layer()->setCornerRadius(10);
    card->addSubview(badge);
    window->addSubview(card);
    auto clip = View::create({ 8, 44, 30, 12 });
    clip->setClipsToBounds(true);
    clip->layer()->setCornerRadius(4);
    clip->setBackgroundColor(Color::systemBlueColor());
    // The stripe spans x from -10 to 50, wider than the 30-point clip, so only the part inside the
    // clip's rounded bounds shows.
    auto stripe = View::create({ -10, 4, 60, 4 });
    stripe->setBackgroundColor(Color::yellowColor());
    clip->addSubview(stripe);
    window->addSubview(clip);
    auto turned = View::create({ 52, 36, 20, 14 });
    turned->setBackgroundColor(Color::greenColor());
    turned->setTransform(AffineTransform::rotation(std::numbers::pi / 6));
    turned->setAlpha(0.6);
    window->addSubview(turned);
    window->makeKeyAndVisible();

    Renderer renderer(window);
    renderer.render();
    auto image = renderer.image();
    ASSERT_TRUE(image);
    // An 80-point-wide window rendered 240 pixels wide means the image has scale 3.
    ASSERT_EQ(image->pixelWidth(), 240);

    // The whole image is compared against a stored picture under LUMARO_SOURCE_DIR.
    lumaro::testing::expectMatchesGolden(
        *image, std::filesystem::path(LUMARO_SOURCE_DIR) / "tests/platform/ui/golden/layer-styles.png");
}

namespace {

// Pixels of two pictures of one size that differ by more than rounding in any channel.
std::size_t differingPixels(const platform::Image& a, const platform::Image& b) {
    // Sizes that differ return the largest size_t, so an expectation of 0 differing pixels fails.
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) {
        return static_cast<std::size_t>(-1);
    }
    std::size_t differing = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x) {
            // Each channel may differ by up to 2.5 / 255 before a pixel counts as different.
            if (!ui_test::colorNear(a.pixelColor(x, y), b.pixelColor(x, y), 2.5 / 255)) {
                ++differing;
            }
        }
    }
    return differing;
}

std::shared_ptr<platform::Image> solid(platform::Size size, const Color& color) {
    // Draws at scale 2, so a 75 × 133 point image is filled with one colour.
    auto context = platform::ImageContext::begin(size, true, 2);
    context->context().fillRect({ { 0, 0 }, size }, color);
    return context->image();
}

}  // namespace

TEST(Renderer, AScreenDrawnFrameByFrameMatchesAWholeDrawing) {
    // The window's renderer redraws only what changes and skips what opaque views hide, and the
    // screen is composed again only where that changed; after a game-like turn of two cards played
    // frame by frame, with a fade stopped half-way, the screen must be what drawing everything gives.
    auto window = Window::create();
    // The background image view spans the whole default-sized window and is scaled to fill it.
    auto background = platform::ImageView::create(window->bounds());
    background->setImage(solid({ 75, 133 }, Color::rgba(0.1, 0.45, 0.25)));
    background->setContentMode(platform::ContentMode::scaleAspectFill);
    window->addSubview(background);
    const auto back = solid({ 120, 160 }, Color::blueColor());
    const auto face = solid({ 120, 160 }, Color::yellowColor());
    std::vector<std::shared_ptr<platform::Button>> cards;
    for (int i = 0; i < 16; ++i) {
        const int row = i / 4;
        auto card = platform::Button::create(platform::ButtonType::custom,
                                             { 17.0 + 92 * (i % 4), 200.0 + 119 * row, 80, 107 });
        card->setImage(back);
        window->addSubview(card);
        cards.push_back(card);
    }
    window->makeKeyAndVisible();

    platform::ScreenCompositor compositor;
    // The first compose covers the initial screen, so every later compose works from changes only.
    compositor.compose();
    auto& loop = RunLoop::main();
    // Advances the main run loop in 1/30-second steps until the given time has passed. After each
    // step it runs pending work to idle and composes, as a display would once per frame.
    const auto frames = [&](double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 30) {
            loop.advance(1.0 / 30);
            loop.runUntilIdle();
            compositor.compose();
        }
    };
    cards[0]->setImage(face);
    frames(0.5);
    cards[3]->setImage(face);
    frames(0.9);
    cards[0]->setImage(back);  // not a pair: both turn back
    cards[3]->setImage(back);
    frames(0.5);
    cards[4]->setHidden(true);  // a pair leaves the board
    cards[5]->setHidden(true);
    // Starting the 0.6-second fade and then running only 0.3 seconds leaves card 6 at an
    // intermediate alpha.
    View::animate(0.6, [&] { cards[6]->setAlpha(0.2); });
    frames(0.3);  // stopped during the fade
    // The snapshot is a full drawing of the screen, used as the reference for the incrementally
    // composed image.
    auto whole = platform::Application::shared().snapshotScreen();
    ASSERT_TRUE(whole);
    EXPECT_EQ(differingPixels(*compositor.image(), *whole), 0U);
}

TEST(Renderer, WhatImagesPaintOpaqueOverTheCoverIsLeftOutOnlyWhereTheyReallyHideIt) {
    // A window-filling opaque picture (the cover) and a card on it whose image is opaque but for its
    // rounded corners: every frame must be the very pixels of a drawing of every view.
    auto backdrop = platform::ImageContext::begin({ 100, 100 }, false, 2);
    // The cover is opaque green with a blue block, so anything the card wrongly leaves out would
    // show as a colour change.
    backdrop->context().fillRect({ 0, 0, 100, 100 }, Color::greenColor());
    backdrop->context().fillRect({ 10, 10, 30, 70 }, Color::blueColor());
    auto rounded = platform::ImageContext::begin({ 30, 40 }, false, 2);
    // Only the rounded rectangle is painted, so the image's corners outside radius 6 stay
    // unpainted.
    rounded->context().fillRoundedRect({ 0, 0, 30, 40 }, 6, Color::redColor());
    struct Case {
        const char* name;
        std::function<void(View& holder, platform::ImageView& card)> change;
    };
    const Case cases[] = {
        { "plain", [](View&, platform::ImageView&) {} },
        { "off whole pixels",
          [](View&, platform::ImageView& c) {
              // At scale 2, the origin (20.3, 15.7) maps to device pixels (40.6, 31.4), so the
              // card's edges fall inside pixels.
              c.setFrame({ 20.3, 15.7, 30, 40 });
          } },
        { "translucent holder", [](View& h, platform::ImageView&) { h.setAlpha(0.5); } },
        { "translucent card", [](View&, platform::ImageView& c) { c.setAlpha(0.5); } },
        { "rotated", [](View&, platform::ImageView& c) { c.setTransform(AffineTransform::rotation(0.2)); } },
        { "scaled", [](View&, platform::ImageView& c) { c.setTransform(AffineTransform::scale(0.5, 1)); } },
        { "template", [](View&, platform::ImageView& c) { c.setRendersAsTemplate(true); } },
        { "overlay", [](View&, platform::ImageView& c) { c.setOverlayColor(Color::white(1, 0.5)); } },
        { "rounded holder",
          [](View& h, platform::ImageView&) {
              h.setClipsToBounds(true);
              h.layer()->setCornerRadius(12);
          } },
        { "holder cuts the card",
          [](View& h, platform::ImageView&) {
              h.setClipsToBounds(true);
              // The holder ends at x = 35.5, which cuts the card (x from 20 to 50) partway and off
              // a whole-pixel boundary.
              h.setFrame({ 0, 0, 35.5, 100 });
          } },
        { "hidden", [](View&, platform::ImageView& c) { c.setHidden(true); } },
    };
    for (const auto& c : cases) {
        auto window = Window::create({ 0, 0, 100, 100 });
        auto cover = platform::ImageView::create(backdrop->image());
        cover->setFrame({ 0, 0, 100, 100 });
        window->addSubview(cover);
        auto holder = View::create({ 0, 0, 100, 100 });
        window->addSubview(holder);
        auto card = platform::ImageView::create(rounded->image());
        card->setFrame({ 20, 15, 30, 40 });
        holder->addSubview(card);
        c.change(*holder, *card);
        window->makeKeyAndVisible();
        Renderer renderer(window);
        ASSERT_TRUE(renderer.render()) << c.name;
        // A full drawing at the renderer's scale is the reference for every case.
        auto full = platform::ImageContext::begin(window->bounds().size, false, renderer.image()->scale());
        Renderer::drawPlaced(full->context(), *window);
        EXPECT_TRUE(lumaro::testing::samePixels(*renderer.image(), *full->image())) << c.name;
    }
}
