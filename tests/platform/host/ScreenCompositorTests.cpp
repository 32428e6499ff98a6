#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/host/ScreenCompositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Color;
using platform::ScreenCompositor;

TEST(ScreenCompositor, DrawsOnlyWhenSomethingChanged) {
    auto window = platform::Window::create();
    window->setBackgroundColor(Color::whiteColor());
    auto box = platform::View::create({ 10, 10, 50, 50 });
    box->setBackgroundColor(Color::redColor());
    window->addSubview(box);
    window->makeKeyAndVisible();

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
