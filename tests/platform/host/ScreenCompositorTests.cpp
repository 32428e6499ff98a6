#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/host/ScreenCompositor.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Color;
using platform::ScreenCompositor;

namespace {

// The key window, white, with a red 50-point box at (10, 10).
struct BoxOnWhite {
    std::shared_ptr<platform::Window> window = platform::Window::create();
    std::shared_ptr<platform::View> box = platform::View::create({ 10, 10, 50, 50 });

    BoxOnWhite() {
        window->setBackgroundColor(Color::whiteColor());
        box->setBackgroundColor(Color::redColor());
        window->addSubview(box);
        window->makeKeyAndVisible();
    }
};

}  // namespace

TEST(ScreenCompositor, DrawsOnlyWhenSomethingChanged) {
    BoxOnWhite screen;
    auto& box = screen.box;

    ScreenCompositor compositor;
    ASSERT_TRUE(compositor.needsCompose());
    ASSERT_TRUE(compositor.compose());
    EXPECT_EQ(compositor.pixelWidth(), 1170);
    EXPECT_EQ(compositor.pixelHeight(), 2532);
    auto first = compositor.image();
    EXPECT_PIXEL(*first, (platform::Point { 20, 20 }), Color::redColor());
    EXPECT_PIXEL(*first, (platform::Point { 200, 200 }), Color::whiteColor());

    // Nothing changed: nothing is drawn.
    EXPECT_FALSE(compositor.needsCompose());
    EXPECT_FALSE(compositor.compose());

    // A change in a view, a window in front, and the overlay each call for a new picture.
    box->setBackgroundColor(Color::blueColor());
    EXPECT_TRUE(compositor.needsCompose());
    ASSERT_TRUE(compositor.compose());
    EXPECT_PIXEL(*compositor.image(), (platform::Point { 20, 20 }), Color::blueColor());

    auto front = platform::Window::create({ 100, 100, 50, 50 });
    front->setBackgroundColor(Color::greenColor());
    front->setWindowLevel(platform::windowLevelAlert);
    front->setHidden(false);
    EXPECT_TRUE(compositor.needsCompose());
    ASSERT_TRUE(compositor.compose());
    EXPECT_PIXEL(*compositor.image(), (platform::Point { 120, 120 }), Color::greenColor());

    front->setHidden(true);
    ASSERT_TRUE(compositor.compose());
    EXPECT_PIXEL(*compositor.image(), (platform::Point { 120, 120 }), Color::whiteColor());

    compositor.setOverlay({ "Keys" });
    EXPECT_TRUE(compositor.compose());
    EXPECT_FALSE(compositor.compose());
    EXPECT_EQ(compositor.framesComposed(), 5U);
}

TEST(ScreenCompositor, KeepsDrawingWhileAnAnimationRuns) {
    auto window = platform::Window::create();
    auto box = platform::View::create({ 0, 0, 50, 50 });
    window->addSubview(box);
    window->makeKeyAndVisible();
    ScreenCompositor compositor;
    ASSERT_TRUE(compositor.compose());

    platform::View::animate(1.0, [&] { box->setAlpha(0); });
    int frames = 0;
    for (int i = 0; i < 10 && compositor.needsCompose(); ++i) {
        platform::RunLoop::main().advance(0.25);
        frames += compositor.compose() ? 1 : 0;
    }
    EXPECT_GE(frames, 4);
    platform::RunLoop::main().advance(1);
    compositor.compose();
    EXPECT_FALSE(compositor.needsCompose());
}

TEST(ScreenCompositor, AChangeInAViewComposesOnlyItsPixelsUnderTheWindowsInFront) {
    BoxOnWhite screen;
    auto& box = screen.box;
    // A window in front that overlaps the box: it must stay on top where the box is composed again.
    auto front = platform::Window::create({ 40, 40, 100, 100 });
    front->setBackgroundColor(Color::greenColor());
    front->setWindowLevel(platform::windowLevelAlert);
    front->setHidden(false);

    ScreenCompositor compositor;
    ASSERT_TRUE(compositor.compose());
    EXPECT_EQ(compositor.changedPixels(), (platform::Rect { 0, 0, 1170, 2532 }));

    box->setBackgroundColor(Color::blueColor());
    ASSERT_TRUE(compositor.compose());
    EXPECT_EQ(compositor.changedPixels(), (platform::Rect { 30, 30, 150, 150 }));  // at 3 pixels a point
    auto partial = compositor.image();
    EXPECT_PIXEL(*partial, (platform::Point { 20, 20 }), Color::blueColor());
    EXPECT_PIXEL(*partial, (platform::Point { 50, 50 }), Color::greenColor());
    EXPECT_PIXEL(*partial, (platform::Point { 100, 100 }), Color::greenColor());
    EXPECT_PIXEL(*partial, (platform::Point { 200, 300 }), Color::whiteColor());

    // A window that moves makes the whole picture again.
    front->setFrame({ 60, 60, 100, 100 });
    ASSERT_TRUE(compositor.compose());
    EXPECT_EQ(compositor.changedPixels(), (platform::Rect { 0, 0, 1170, 2532 }));
    EXPECT_PIXEL(*compositor.image(), (platform::Point { 50, 50 }), Color::blueColor());
    EXPECT_PIXEL(*compositor.image(), (platform::Point { 70, 70 }), Color::greenColor());
}

namespace {

// Pixels of two pictures that are not exactly alike (every pixel when their sizes differ).
std::size_t unlikePixels(const platform::Image& a, const platform::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) {
        return static_cast<std::size_t>(a.pixelWidth()) * static_cast<std::size_t>(a.pixelHeight()) + 1;
    }
    std::size_t unlike = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const Color p = a.pixelColor(x, y);
            const Color q = b.pixelColor(x, y);
            unlike += p.red != q.red || p.green != q.green || p.blue != q.blue || p.alpha != q.alpha ? 1 : 0;
        }
    }
    return unlike;
}

}  // namespace

// While the host offers its picture, a snapshot of a screen that has not changed since it was composed
// is that picture; in every case it has exactly the pixels of a full redraw (transparent where no
// window draws), and keeps them while the screen changes.
TEST(ScreenCompositor, ASnapshotOfTheShownScreenEqualsAFullRedraw) {
    struct Case {
        const char* name;
        platform::Rect windowFrame;
        std::vector<std::string> overlay;
        bool changeAfterCompose;
        bool copied;
    };
    const Case cases[] = {
        { "window over the whole screen", { 0, 0, 390, 844 }, {}, false, true },
        { "window over part of it", { 20, 30, 200, 300 }, {}, false, true },
        { "window between pixels", { 10.2, 30, 200, 300 }, {}, false, false },
        { "help overlay shown", { 0, 0, 390, 844 }, { "Keys" }, false, false },
        { "changed since composed", { 0, 0, 390, 844 }, {}, true, false },
    };
    auto& application = platform::Application::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = platform::Window::create(c.windowFrame);
        window->setBackgroundColor(Color::rgba(0.9, 0.8, 0.2, 0.7));
        auto card = platform::View::create({ 10.5, 10.25, 80, 120 });
        card->setBackgroundColor(Color::whiteColor());
        card->layer()->setCornerRadius(8);
        card->layer()->setShadowOpacity(0.5);
        window->addSubview(card);
        window->makeKeyAndVisible();

        ScreenCompositor compositor;
        compositor.setOverlay(c.overlay);
        ASSERT_TRUE(compositor.compose());
        if (c.changeAfterCompose) {
            card->setBackgroundColor(Color::blueColor());
        }
        EXPECT_EQ(compositor.currentScreenPicture() != nullptr, c.copied);
        application.setCurrentScreenPictureSource([&] { return compositor.currentScreenPicture(); });
        auto snapshot = application.snapshotScreen();
        application.setCurrentScreenPictureSource(nullptr);
        auto redrawn = application.snapshotScreen();
        ASSERT_TRUE(snapshot && redrawn);
        EXPECT_EQ(unlikePixels(*snapshot, *redrawn), 0U);
        EXPECT_NEAR(snapshot->pixelColor(1, 1).alpha, c.windowFrame.x() > 0 ? 0.0 : 0.7, 0.01);
        // The screen goes on changing; the snapshot keeps its pixels.
        card->setBackgroundColor(Color::blueColor());
        ASSERT_TRUE(compositor.compose());
        EXPECT_EQ(unlikePixels(*snapshot, *redrawn), 0U);
        const platform::Point inCard { c.windowFrame.x() + 50, c.windowFrame.y() + 50 };
        EXPECT_PIXEL(*compositor.image(), inCard, Color::blueColor());
        window->setHidden(true);
    }
}

// A window over the whole screen is shown from its own pixels; windows in front of it or a move off
// the screen's origin bring back a picture of the compositor's own, and leaving them shows the
// window's pixels again. At every step the picture equals a full redraw of the screen.
TEST(ScreenCompositor, APictureEqualsAFullRedrawWhileWindowsComeAndGo) {
    auto& application = platform::Application::shared();
    auto window = platform::Window::create({ 0, 0, 390, 844 });
    window->setBackgroundColor(Color::rgba(0.2, 0.4, 0.9, 0.8));
    auto card = platform::View::create({ 30, 40, 100, 150 });
    card->setBackgroundColor(Color::whiteColor());
    window->addSubview(card);
    window->makeKeyAndVisible();
    auto front = platform::Window::create({ 50, 60, 120, 80 });
    front->setBackgroundColor(Color::greenColor());
    front->setWindowLevel(platform::windowLevelAlert);

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        { "one window over the screen", [] {} },
        { "a view in it changed", [&] { card->setBackgroundColor(Color::redColor()); } },
        { "a window in front", [&] { front->setHidden(false); } },
        { "a view changed under the window in front",
          [&] {
              card->setFrame({ 40, 50, 100, 150 });
          } },
        { "the window in front gone", [&] { front->setHidden(true); } },
        { "the window off the origin",
          [&] {
              window->setFrame({ 0, 20, 390, 844 });
          } },
        { "the window back on the origin",
          [&] {
              window->setFrame({ 0, 0, 390, 844 });
          } },
        { "a view changed again", [&] { card->setBackgroundColor(Color::blackColor()); } },
    };
    ScreenCompositor compositor;
    // The last step's snapshot of the shown picture and the redraw it must go on matching.
    std::shared_ptr<platform::Image> held;
    std::shared_ptr<platform::Image> heldRedrawn;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ASSERT_TRUE(compositor.compose());
        auto shown = compositor.image();
        auto redrawn = application.snapshotScreen();
        ASSERT_TRUE(shown && redrawn);
        EXPECT_EQ(unlikePixels(*shown, *redrawn), 0U);
        if (held) {
            EXPECT_EQ(unlikePixels(*held, *heldRedrawn), 0U);
        }
        held = compositor.currentScreenPicture();
        heldRedrawn = redrawn;
        if (held) {
            EXPECT_EQ(unlikePixels(*held, *redrawn), 0U);
        }
    }
    front->setHidden(true);
    window->setHidden(true);
}
