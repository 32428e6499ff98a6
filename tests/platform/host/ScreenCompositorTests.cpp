#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/host/ScreenCompositor.h"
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
