/*
 * Checks that the application's screen snapshot draws every shown window into one image at the
 * screen's pixel scale, ordered back to front by window level. It also checks that uncovered
 * pixels stay clear, that hidden windows are left out, and that pending layout and in-flight
 * animation values are captured. Probes are given in points and go through EXPECT_PIXEL, which
 * converts them to pixels.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::AffineTransform;
using platform::Application;
using platform::Color;
using platform::Point;
using platform::View;
using platform::Window;

TEST(ScreenSnapshot, WithoutWindowsIsAClearImageOfTheScreen) {
    auto image = Application::shared().snapshotScreen();
    ASSERT_TRUE(image);
    // The 390 by 844 point screen at scale 3 gives 1170 by 2532 pixels.
    EXPECT_EQ(image->pixelWidth(), 1170);
    EXPECT_EQ(image->pixelHeight(), 2532);
    EXPECT_DOUBLE_EQ(image->scale(), 3);
    EXPECT_EQ(image->size(), (platform::Size { 390, 844 }));
    // The last point, 389.9 by 843.9, truncates to pixel 1169, 2531, so the far corner of the
    // image is probed too.
    for (Point p : { Point { 0, 0 }, Point { 195, 422 }, Point { 389.9, 843.9 } }) {
        EXPECT_PIXEL(*image, p, Color::clearColor());
    }
}

TEST(ScreenSnapshot, DrawsEveryShownWindowBackToFrontAndIsClearElsewhere) {
    auto main = Window::create();
    auto card = View::create({ 20, 20, 100, 100 });
    card->setBackgroundColor(Color::blueColor());
    main->addSubview(card);
    main->makeKeyAndVisible();

    // A small window in front, scaled to half its size about its centre (as the stop window's
    // entrance animation does), and a hidden one that must not show.
    auto front = Window::create({ 250, 669, 130, 60 });
    front->setWindowLevel(platform::windowLevelAlert);
    front->setBackgroundColor(Color::redColor());
    // Scaling by half about the centre 315, 699 shrinks the 130 by 60 frame to x 282.5 to 347.5
    // and y 684 to 714, so 315, 699 is red and 260, 675 is not.
    front->setTransform(AffineTransform::scale(0.5, 0.5));
    front->setHidden(false);
    // Never unhidden, unlike front; if it were drawn, its full-screen green would replace every
    // clear probe.
    auto hidden = Window::create({ 0, 0, 390, 844 });
    hidden->setBackgroundColor(Color::greenColor());

    auto image = Application::shared().snapshotScreen();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 1170);
    EXPECT_PIXEL(*image, (Point { 70, 70 }), Color::blueColor());
    EXPECT_PIXEL(*image, (Point { 5, 5 }), Color::clearColor());  // the main window has no background
    EXPECT_PIXEL(*image, (Point { 315, 699 }), Color::redColor());
    EXPECT_PIXEL(*image, (Point { 260, 675 }), Color::clearColor());  // outside the scaled window
    EXPECT_PIXEL(*image, (Point { 300, 400 }), Color::clearColor());

    // The main window in front of the red one now covers it where it draws.
    main->setWindowLevel(platform::windowLevelAlert + 1);
    // Spans x 200 to 390 and y 600 to 800, so it covers the red window's centre once main ranks
    // above it.
    auto big = View::create({ 200, 600, 190, 200 });
    big->setBackgroundColor(Color::blueColor());
    main->addSubview(big);
    image = Application::shared().snapshotScreen();
    EXPECT_PIXEL(*image, (Point { 315, 699 }), Color::blueColor());
}

TEST(ScreenSnapshot, ShowsLayoutAndAnimationsAsTheyAreNow) {
    class Laying : public View {
    public:
        static std::shared_ptr<Laying> create() { return std::shared_ptr<Laying>(new Laying); }
        // tile is made without a frame and only gets 50 by 50 here, so the black probe at 25, 25
        // needs layout to have run by the time of the snapshot.
        void layoutSubviews() override { subviews().front()->setFrame({ 0, 0, 50, 50 }); }

    private:
        Laying() : View(platform::Rect { 0, 0, 390, 844 }) {}
    };
    auto window = Window::create();
    auto root = Laying::create();
    auto tile = View::create();
    tile->setBackgroundColor(Color::blackColor());
    root->addSubview(tile);
    window->addSubview(root);
    window->makeKeyAndVisible();
    View::animate(1.0, 0, platform::ViewAnimationOptions::curveLinear, [&] { root->setAlpha(0); });
    // Half of the one-second linear fade has passed, so the snapshot must show alpha 0.5 although
    // the model alpha is already 0.
    platform::RunLoop::main().advance(0.5);
    auto image = Application::shared().snapshotScreen();
    EXPECT_PIXEL(*image, (Point { 25, 25 }), Color::blackColor().withAlpha(0.5));
}
