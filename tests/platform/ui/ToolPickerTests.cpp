/*
 * Tests the shared ToolPicker of each window: one picker per window, shown only while it is set
 * visible for a responder that is also first responder, and telling observers about real changes
 * of tool and visibility. WindowWithCanvas builds a window holding a screen-sized canvas and
 * fetches that window's picker. Listener logs the notices it receives. The palette is driven
 * through AutomationDriver by the labels of its controls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/AutomationDriver.h"
#include "platform/ui/CanvasView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ToolPicker.h"
#include "platform/ui/Window.h"

using platform::CanvasView;
using platform::Color;
using platform::ToolPicker;

namespace {

// Writes what a picker tells it.
class Listener : public platform::ToolPickerObserver {
public:
    std::vector<std::string> heard;
    void toolPickerSelectedToolDidChange(ToolPicker&) override { heard.emplace_back("tool"); }
    void toolPickerVisibilityDidChange(ToolPicker& picker) override {
        heard.emplace_back(picker.isVisible() ? "shown" : "hidden");
    }
};

struct WindowWithCanvas {
    std::shared_ptr<platform::Window> window = platform::Window::create();
    // Members initialise in declaration order, so the window and canvas exist before the
    // constructor runs; the picker is fetched only after the window is key and visible.
    std::shared_ptr<CanvasView> canvas = CanvasView::create(platform::Screen::main().bounds());
    std::shared_ptr<ToolPicker> picker;

    WindowWithCanvas() {
        window->addSubview(canvas);
        window->makeKeyAndVisible();
        picker = ToolPicker::sharedToolPicker(window);
    }
};

}  // namespace

TEST(ToolPicker, OneSharedPickerPerWindow) {
    WindowWithCanvas a;
    WindowWithCanvas b;
    EXPECT_EQ(ToolPicker::sharedToolPicker(a.window), a.picker);
    EXPECT_NE(a.picker, b.picker);
    // No window, no picker.
    EXPECT_EQ(ToolPicker::sharedToolPicker(nullptr), nullptr);
}

TEST(ToolPicker, ShowsOnlyWhileAResponderItIsVisibleForIsFirst) {
    WindowWithCanvas s;
    auto other = CanvasView::create({ 0, 0, 10, 10 });
    s.window->addSubview(other);
    auto listener = std::make_shared<Listener>();
    s.picker->addObserver(listener);

    struct Step {
        const char* what;
        std::function<void()> act;
        bool visible;
    };
    // Each step runs in order and sees the state the earlier steps left.
    const std::vector<Step> steps = {
        { "visible for a canvas that is not first responder", [&] { s.picker->setVisible(true, s.canvas); },
          false },
        { "the canvas becomes first responder", [&] { s.canvas->becomeFirstResponder(); }, true },
        { "another responder becomes first", [&] { other->becomeFirstResponder(); }, false },
        { "the canvas is first again", [&] { s.canvas->becomeFirstResponder(); }, true },
        { "made invisible for the canvas", [&] { s.picker->setVisible(false, s.canvas); }, false },
        { "visible again, the canvas still first", [&] { s.picker->setVisible(true, s.canvas); }, true },
        { "the canvas resigns", [&] { s.canvas->resignFirstResponder(); }, false },
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(s.picker->isVisible(), step.visible) << step.what;
        // The palette window exists exactly while the picker is visible.
        EXPECT_EQ(s.picker->paletteWindow() != nullptr, step.visible) << step.what;
    }
    // The first step left the picker hidden and sent nothing, so there are six notices for six
    // real changes.
    EXPECT_EQ(listener->heard,
              (std::vector<std::string> { "shown", "hidden", "shown", "hidden", "shown", "hidden" }));
}

TEST(ToolPicker, ThePaletteChangesColourAndWidthAndTellsObservers) {
    WindowWithCanvas s;
    auto listener = std::make_shared<Listener>();
    s.picker->addObserver(listener);
    s.picker->addObserver(s.canvas);
    s.picker->addObserver(listener);  // once only
    s.picker->setVisible(true, s.canvas);
    s.canvas->becomeFirstResponder();
    // Drops the notice sent when the palette appeared, so only tool notices are counted.
    listener->heard.clear();

    platform::AutomationDriver driver;
    ASSERT_TRUE(driver.tap(driver.findByText("Red")));
    ASSERT_TRUE(driver.tap(driver.findByText("Thin")));
    EXPECT_EQ(s.picker->selectedTool().color, Color::redColor());
    EXPECT_EQ(s.picker->selectedTool().width, 2);
    // The canvas, added as an observer, took up the selected tool.
    EXPECT_EQ(s.canvas->tool(), s.picker->selectedTool());  // the canvas took the tool up
    EXPECT_EQ(listener->heard, (std::vector<std::string> { "tool", "tool" }));

    // The same choice again changes nothing; a removed or gone observer hears nothing.
    ASSERT_TRUE(driver.tap(driver.findByText("Thin")));
    s.picker->removeObserver(listener);
    ASSERT_TRUE(driver.tap(driver.findByText("Blue")));
    // Still only the notices from Red and Thin: the second Thin changed nothing, and Blue came
    // after removal.
    EXPECT_EQ(listener->heard.size(), 2U);

    // A canvas taken off the screen resigns, and the palette goes with it.
    s.canvas->removeFromSuperview();
    EXPECT_FALSE(s.picker->isVisible());
    // The palette's controls are gone, so finding one by its label returns null.
    EXPECT_EQ(driver.findByText("Green"), nullptr);
}
