/*
 * Exercises the canvas view through a full-screen clear canvas laid over a white key window.
 * Automation-driver drags and taps add strokes, and the tests read back both the canvas's recorded
 * drawing and the pixels of a screen snapshot. Each test builds its own CanvasOnWhite, so strokes
 * from one test never reach another.
 */
#include <gtest/gtest.h>

#include "platform/automation/AutomationDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/CanvasView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::CanvasView;
using platform::Color;
using platform::InkingTool;
using platform::InkType;
using platform::Point;

namespace {

// A white key window covered by a clear canvas.
struct CanvasOnWhite {
    std::shared_ptr<platform::Window> window = platform::Window::create();
    // The canvas spans the main screen's bounds, so every point the driver drags or taps lands on
    // it.
    std::shared_ptr<CanvasView> canvas = CanvasView::create(platform::Screen::main().bounds());
    platform::AutomationDriver driver;

    CanvasOnWhite() {
        window->setBackgroundColor(Color::whiteColor());
        // A clear background lets unpainted pixels show the window's white, which is what every
        // "white" pixel check relies on.
        canvas->setBackgroundColor(Color::clearColor());
        window->addSubview(canvas);
        window->makeKeyAndVisible();
    }
    // Snapshots the whole screen rather than the canvas, so pixel points are screen points.
    std::shared_ptr<platform::Image> screen() const {
        return platform::Application::shared().snapshotScreen();
    }
};

}  // namespace

TEST(CanvasView, DrawsStrokesWithItsToolAndClearsWithAnEmptyDrawing) {
    CanvasOnWhite s;
    // The tool in force when a drag starts is the one stored on that stroke.
    s.canvas->setTool({ InkType::pen, Color::redColor(), 30 });
    s.driver.drag({ { 50, 100 }, { 150, 100 }, { 250, 100 } });
    s.canvas->setTool({ InkType::pen, Color::blueColor(), 4 });
    s.driver.drag({ { 50, 400 }, { 50, 500 } });

    const auto& strokes = s.canvas->drawing().strokes;
    ASSERT_EQ(strokes.size(), 2U);
    // Stroke 0 keeps the red 30-point tool even though the tool was changed before the second
    // drag.
    EXPECT_EQ(strokes[0].tool, (InkingTool { InkType::pen, Color::redColor(), 30 }));
    EXPECT_EQ(strokes[0].points.front(), (Point { 50, 100 }));
    EXPECT_EQ(strokes[0].points.back(), (Point { 250, 100 }));
    auto drawn = s.screen();
    // A 30-point line centred on y = 100 reaches y = 115, so y = 110 is inside it and y = 130 lies
    // beyond it.
    EXPECT_PIXEL(*drawn, (Point { 150, 110 }), Color::redColor());  // inside the 30-point line
    EXPECT_PIXEL(*drawn, (Point { 150, 130 }), Color::whiteColor());
    // The 4-point blue line runs down x = 50, so x = 60 lies well outside it.
    EXPECT_PIXEL(*drawn, (Point { 50, 450 }), Color::blueColor());
    EXPECT_PIXEL(*drawn, (Point { 60, 450 }), Color::whiteColor());

    // The drawing is replaced, not added to: one drawing at a time.
    s.canvas->setDrawing({});
    // Setting an empty drawing discards both earlier strokes; the pixel check below takes a fresh
    // snapshot to see that.
    EXPECT_TRUE(s.canvas->drawing().isEmpty());
    EXPECT_PIXEL(*s.screen(), (Point { 150, 110 }), Color::whiteColor());
    s.driver.drag({ { 300, 700 }, { 310, 700 } });
    // One stroke, not three: the new drag starts from the emptied drawing.
    EXPECT_EQ(s.canvas->drawing().strokes.size(), 1U);
}

// Draws a black 20-point line through (150, 300) with each ink and samples its middle. Only the
// pen should come out as full black.
TEST(CanvasView, InksDifferInHowMuchTheyLetThrough) {
    struct Case {
        InkType ink;
        bool opaque;
    };
    for (const auto& c :
         { Case { InkType::pen, true }, Case { InkType::pencil, false }, Case { InkType::marker, false } }) {
        CanvasOnWhite s;
        s.canvas->setTool({ c.ink, Color::blackColor(), 20 });
        s.driver.drag({ { 100, 300 }, { 200, 300 } });
        Color ink = ui_test::colorAt(*s.screen(), { 150, 300 });
        // colorNear must match `opaque`, so the pencil and marker must stay visibly lighter than
        // black. describe prints the sampled colour when the check fails.
        EXPECT_EQ(ui_test::colorNear(ink, Color::blackColor()), c.opaque) << ui_test::describe(ink);
        // White has red 1, so a red channel below 0.6 shows that ink was laid down even where it
        // is translucent.
        EXPECT_LT(ink.red, 0.6);  // ink either way
    }
}

TEST(CanvasView, BecomesFirstResponderAndATapLeavesADot) {
    CanvasOnWhite s;
    EXPECT_TRUE(s.canvas->becomeFirstResponder());
    EXPECT_TRUE(s.canvas->isFirstResponder());
    s.canvas->setTool({ InkType::pen, Color::greenColor(), 12 });
    // A tap with no movement still records one stroke and paints a dot at the tapped point.
    s.driver.tapAt({ 200, 200 });
    ASSERT_EQ(s.canvas->drawing().strokes.size(), 1U);
    EXPECT_PIXEL(*s.screen(), (Point { 200, 200 }), Color::greenColor());
}
