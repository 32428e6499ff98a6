/*
 * Tests popover presentation through the shared controller-test fixture. On a pad the popover
 * stands next to its source rect, with an arrow direction picked from those permitted. On a phone
 * it adapts to a page sheet with no arrow. A tap outside dismisses it, and with no source view it
 * is centred and a warning is logged. PopoverTest::start shows a menu controller and prepares a
 * share controller in popover style, then clears the log so only presentation events remain.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/ControllerTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Float;
using platform::ModalPresentationStyle;
using platform::PopoverArrowDirection;
using platform::PopoverPresentationController;
using platform::Rect;
using platform::Screen;
using vc_test::advance;
using vc_test::Log;
using vc_test::StageController;

namespace {

class PopoverTest : public vc_test::ControllerTest {
protected:
    void start(bool pad) {
        // usePad must run before the controllers are made so they are laid out on the pad screen.
        if (pad) {
            usePad();
        }
        menu = StageController::create("menu", log);
        show(menu);
        sheet = StageController::create("share", log);
        sheet->setModalPresentationStyle(ModalPresentationStyle::popover);
        log->clear();
    }
    // The share sheet's anchor: one point at the top centre of the menu's view.
    void anchorAtTopCentre() {
        auto popover = sheet->popoverPresentationController();
        Rect frame = menu->view()->frame();
        popover->setSourceView(menu->view());
        // A 1 by 1 source at the horizontal centre of the menu view's top edge.
        popover->setSourceRect({ frame.width() / 2, frame.y(), 1, 1 });
    }
    std::shared_ptr<StageController> menu;
    std::shared_ptr<StageController> sheet;
};

}  // namespace

TEST_F(PopoverTest, OnAPadTheBubbleStandsAtTheSource) {
    struct Case {
        std::string name;
        Rect source;  // in the menu's view
        PopoverArrowDirection permitted;
        PopoverArrowDirection expected;
    };
    // The case coordinates assume this pad screen, which is checked after start.
    Rect screen { 0, 0, 1024, 1366 };
    const Case cases[] = {
        { "top centre: below it", { 512, 0, 1, 1 }, PopoverArrowDirection::any, PopoverArrowDirection::up },
        { "near the bottom: above it",
          { 300, 1300, 40, 20 },
          PopoverArrowDirection::any,
          PopoverArrowDirection::down },
        { "only left permitted: to its right",
          { 100, 600, 40, 40 },
          PopoverArrowDirection::left,
          PopoverArrowDirection::left },
        { "only right permitted: to its left",
          { 900, 600, 40, 40 },
          PopoverArrowDirection::right,
          PopoverArrowDirection::right },
    };
    start(true);
    ASSERT_EQ(Screen::main().bounds(), screen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto popover = sheet->popoverPresentationController();
        ASSERT_NE(popover, nullptr);
        EXPECT_EQ(popover, sheet->popoverPresentationController());  // the same one until presented
        popover->setSourceView(menu->view());
        popover->setSourceRect(c.source);
        popover->setPermittedArrowDirections(c.permitted);
        // Animated; the checks below run before the transition ends.
        menu->present(sheet, true);
        EXPECT_EQ(log->back(), "share.willAppear");
        EXPECT_EQ(popover->presentationStyle(), ModalPresentationStyle::popover);
        EXPECT_EQ(popover->presentingViewController(), menu);
        Rect frame = popover->frameOfPresentedViewInContainerView();
        EXPECT_EQ(popover->arrowDirection(), c.expected);
        EXPECT_EQ(popover->anchorRect(), c.source);  // the menu's view fills the window
        // The bubble keeps a gap of the arrow's height from its source.
        Float gap = PopoverPresentationController::arrowHeight;
        switch (c.expected) {
            case PopoverArrowDirection::up:
                // For up, only a lower bound is checked on the top edge; the other directions
                // check the exact edge facing the source.
                EXPECT_GE(frame.minY(), c.source.maxY() + gap);
                EXPECT_DOUBLE_EQ(frame.midX(), c.source.midX());
                break;
            case PopoverArrowDirection::down:
                EXPECT_DOUBLE_EQ(frame.maxY(), c.source.minY() - gap);
                break;
            case PopoverArrowDirection::left:
                EXPECT_DOUBLE_EQ(frame.minX(), c.source.maxX() + gap);
                EXPECT_DOUBLE_EQ(frame.midY(), c.source.midY());
                break;
            default:
                EXPECT_DOUBLE_EQ(frame.maxX(), c.source.minX() - gap);
                break;
        }
        // The frame lies fully inside the screen minus its safe-area insets: its intersection with
        // that area is the frame itself.
        EXPECT_TRUE(screen.inset(Screen::main().safeAreaInsets()).intersection(frame) == frame);
        // One second passes the end of the transition, after which the presented view sits at the
        // computed frame.
        advance(1);
        EXPECT_EQ(popover->presentedView()->frame(), frame);
        EXPECT_FALSE(popover->arrowView()->isHidden());
        EXPECT_TRUE(menu->isAppeared());  // the popover leaves the menu on screen
        // Dismissed without animation so the next case starts with nothing presented.
        menu->dismiss(false);
        log->clear();
    }
}

TEST_F(PopoverTest, OnAPhoneAPopoverAdaptsToASheet) {
    start(false);
    anchorAtTopCentre();
    menu->present(sheet, false);
    auto popover = sheet->popoverPresentationController();
    ASSERT_NE(popover, nullptr);
    // On a phone the popover controller is still the sheet's presentation controller, but it
    // reports the page-sheet style.
    EXPECT_EQ(sheet->presentationController(), popover);
    EXPECT_EQ(popover->presentationStyle(), ModalPresentationStyle::pageSheet);
    EXPECT_EQ(popover->arrowDirection(), PopoverArrowDirection::unknown);
    Rect screen = Screen::main().bounds();
    // The sheet starts below the safe-area top plus the fixed sheet gap and runs to the bottom of
    // the screen.
    Float top = Screen::main().safeAreaInsets().top + platform::PresentationController::sheetTopGap;
    EXPECT_EQ(popover->frameOfPresentedViewInContainerView(),
              (Rect { 0, top, screen.width(), screen.height() - top }));
    EXPECT_EQ(popover->arrowView(), nullptr);

    // Other styles have no popover presentation controller.
    auto plain = StageController::create("plain", log);
    // Only the popover style gives a popover presentation controller.
    EXPECT_EQ(plain->popoverPresentationController(), nullptr);
}

TEST_F(PopoverTest, ATapOutsideThePopoverDismissesIt) {
    start(true);
    anchorAtTopCentre();
    menu->present(sheet, false);
    window->layoutIfNeeded();
    // The anchor is at the top centre, near (512, 0), so (100, 1200) lies outside the bubble.
    ui_test::tap({ 100, 1200 });
    advance(1);
    EXPECT_EQ(menu->presentedViewController(), nullptr);
    EXPECT_EQ(log->back(), "share.didDisappear");
}

TEST_F(PopoverTest, WithoutASourceAPadShowsItCentredAndSaysSo) {
    start(true);
    // Captures log output so the missing-source warning can be checked.
    platform::OutputCapture capture;
    menu->present(sheet, false);
    auto popover = sheet->popoverPresentationController();
    Rect frame = popover->frameOfPresentedViewInContainerView();
    EXPECT_DOUBLE_EQ(frame.midX(), Screen::main().bounds().midX());
    EXPECT_EQ(popover->arrowDirection(), PopoverArrowDirection::unknown);
    EXPECT_NE(capture.logMessages().find("should have a non-nil sourceView"), std::string::npos);
}
