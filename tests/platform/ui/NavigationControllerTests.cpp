/*
 * Checks that a navigation controller keeps a stack of child view controllers and calls their
 * appearance callbacks in order around push and pop slides that run on virtual time. It also
 * checks that it copies their titles into its navigation bar, refuses invalid pushes with a log
 * line, and lays out the bar and the content view. The NavigationTest fixture shows a controller
 * whose root is "menu" in the test window, then clears the shared log, so each test sees only the
 * callbacks its own steps cause. StageController objects add "name.event" entries to that log, and
 * the tests compare these against expected lists after advance moves the clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/ControllerTestSupport.h"

using platform::Float;
using platform::NavigationBar;
using platform::NavigationController;
using platform::OutputCapture;
using platform::Rect;
using platform::ViewController;
using vc_test::advance;
using vc_test::Log;
using vc_test::StageController;

namespace {

using Stack = std::vector<std::shared_ptr<ViewController>>;

class NavigationTest : public vc_test::ControllerTest {
protected:
    // The log is cleared after show, so the menu's own load and appear entries from setup never
    // reach the tests.
    void SetUp() override {
        menu = StageController::create("menu", log);
        menu->setTitle("Menu");
        navigation = NavigationController::create(menu);
        show(navigation);
        log->clear();
    }
    // The title is the same as the name, so bar titles and log prefixes match.
    std::shared_ptr<StageController> screen(const std::string& name) {
        auto controller = StageController::create(name, log);
        controller->setTitle(name);
        return controller;
    }
    // Reads the titles from the bar's items, one for each stack entry, from bottom to top.
    std::vector<std::string> barTitles() const {
        std::vector<std::string> titles;
        for (const auto& item : navigation->navigationBar()->items()) {
            titles.push_back(item->title());
        }
        return titles;
    }
    std::shared_ptr<StageController> menu;
    std::shared_ptr<NavigationController> navigation;
};

}  // namespace

TEST_F(NavigationTest, RootAppearsWithTheWindowAndOnlyTheTopFollowsTheNavigationController) {
    // A separate log keeps the fixture's entries out of this check.
    auto fresh = std::make_shared<Log>();
    auto root = StageController::create("root", fresh);
    auto stacked = NavigationController::create(root);
    EXPECT_TRUE(fresh->empty());  // nothing loads before it is needed
    // Installing the controller in the window loads the root and calls its will and did appear at
    // once.
    window->setRootViewController(stacked);
    EXPECT_EQ(*fresh, (Log { "root.didLoad", "root.willAppear", "root.didAppear" }));
    EXPECT_EQ(root->view()->superview(), stacked->contentView());
    EXPECT_EQ(root->navigationController(), stacked);
    EXPECT_EQ(root->parent(), stacked);
    // The top-level controller is not inside a navigation controller, so it has none of its own.
    EXPECT_EQ(stacked->navigationController(), nullptr);
}

TEST_F(NavigationTest, PushAndPopCallTheLifeCycleInOrderAroundTheSlide) {
    auto picker = screen("picker");
    // An animated push calls didLoad and both will callbacks at once. The did callbacks wait for
    // the slide to end.
    navigation->pushViewController(picker, true);
    EXPECT_EQ(*log, (Log { "picker.didLoad", "menu.willDisappear", "picker.willAppear" }));
    EXPECT_EQ(navigation->topViewController(), picker);
    EXPECT_EQ(navigation->viewControllers(), (Stack { menu, picker }));
    EXPECT_EQ(picker->navigationController(), navigation);
    EXPECT_EQ(barTitles(), (std::vector<std::string> { "Menu", "picker" }));
    // The pushed view comes in from the right.
    Float width = navigation->contentView()->bounds().width();
    // The presentation layer starts one content width to the right, while the model frame is
    // already set to its final place.
    EXPECT_EQ(picker->view()->layer()->presentation().frame().x(), width);
    EXPECT_EQ(picker->view()->frame(), navigation->contentView()->bounds());  // where it is going

    log->clear();
    // Nothing fires just before pushDuration. Crossing it fires didDisappear for menu and
    // didAppear for picker.
    advance(NavigationController::pushDuration - 0.01);
    EXPECT_TRUE(log->empty());
    advance(0.02);
    EXPECT_EQ(*log, (Log { "menu.didDisappear", "picker.didAppear" }));
    EXPECT_EQ(picker->view()->frame(), navigation->contentView()->bounds());
    // The covered view leaves the hierarchy once its slide ends.
    EXPECT_EQ(menu->view()->superview(), nullptr);

    log->clear();
    // The pop returns the popped controller, and the menu view goes back into the content view at
    // once so the slide can show it.
    EXPECT_EQ(navigation->popViewControllerAnimated(true), picker);
    EXPECT_EQ(*log, (Log { "picker.willDisappear", "menu.willAppear" }));
    EXPECT_EQ(menu->view()->superview(), navigation->contentView());
    log->clear();
    advance(NavigationController::pushDuration + 0.01);
    EXPECT_EQ(*log, (Log { "picker.didDisappear", "menu.didAppear" }));
    // After the slide, the popped controller is detached from both its parent and the navigation
    // controller.
    EXPECT_EQ(picker->parent(), nullptr);
    EXPECT_EQ(picker->navigationController(), nullptr);
    EXPECT_EQ(navigation->viewControllers(), (Stack { menu }));
    EXPECT_EQ(barTitles(), (std::vector<std::string> { "Menu" }));

    // The root stays.
    EXPECT_EQ(navigation->popViewControllerAnimated(true), nullptr);
}

TEST_F(NavigationTest, PopToRootSkipsTheViewControllersInBetween) {
    auto picker = screen("picker");
    auto board = screen("board");
    navigation->pushViewController(picker, false);
    // advance(1) covers both slides.
    navigation->pushViewController(board, true);  // a push during a slide finishes that one first
    advance(1);
    log->clear();
    // The result lists the popped controllers in stack order, from bottom to top.
    auto popped = navigation->popToRootViewControllerAnimated(true);
    EXPECT_EQ(popped, (Stack { picker, board }));
    advance(1);
    // Only the old top and the new top get callbacks. picker, in between, never appears in the
    // log.
    EXPECT_EQ(*log,
              (Log { "board.willDisappear", "menu.willAppear", "board.didDisappear", "menu.didAppear" }));
    EXPECT_EQ(navigation->viewControllers(), (Stack { menu }));
    // The intermediate controllers are also removed as children.
    EXPECT_TRUE(navigation->children().size() == 1);

    // Popping to a view controller that is not in the stack changes nothing.
    OutputCapture capture;
    // picker left the stack in the pop to root above.
    EXPECT_TRUE(navigation->popToViewController(picker, true).empty());
    EXPECT_NE(capture.logMessages().find("Tried to pop to a view controller that doesn't exist"),
              std::string::npos);
}

TEST_F(NavigationTest, BackButtonPopsAndSetViewControllersReplacesTheStack) {
    auto picker = screen("picker");
    navigation->pushViewController(picker, false);
    window->layoutIfNeeded();
    // The back button exists only after layout, with two controllers on the stack.
    auto back = navigation->navigationBar()->backButton();
    ASSERT_NE(back, nullptr);
    // The tap pops, and menu is on top again once the slide has finished.
    back->sendActions(platform::ControlEvent::touchUpInside);
    advance(1);
    EXPECT_EQ(navigation->topViewController(), menu);

    auto a = screen("a");
    auto b = screen("b");
    log->clear();
    // A non-animated replacement loads only the new top, b, runs every callback at once, and
    // detaches menu.
    navigation->setViewControllers({ a, b }, false);
    EXPECT_EQ(*log, (Log { "b.didLoad", "menu.willDisappear", "b.willAppear", "menu.didDisappear",
                           "b.didAppear" }));
    EXPECT_EQ(menu->parent(), nullptr);
    EXPECT_EQ(a->parent(), navigation);
    EXPECT_FALSE(a->isViewLoaded());  // never on top, never loaded
    EXPECT_EQ(barTitles(), (std::vector<std::string> { "a", "b" }));
    b->setTitle("Board");  // a title set later reaches the bar through the navigation item
    EXPECT_EQ(barTitles(), (std::vector<std::string> { "a", "Board" }));
}

TEST_F(NavigationTest, RefusedPushesWriteALogLine) {
    struct Case {
        std::string name;
        std::shared_ptr<ViewController> pushed;
        std::string expected;
    };
    // `other` already owns its root, so that root has a parent before the test tries to push it.
    auto other = NavigationController::create(screen("elsewhere"));
    const Case cases[] = {
        { "same instance", menu,
          "Pushing the same view controller instance more than once is not supported" },
        { "a navigation controller", NavigationController::create(),
          "Pushing a navigation controller is not supported" },
        { "a child of another", other->topViewController(), "already has a parent view controller" },
    };
    for (const auto& c : cases) {
        // Labels each failure with the case name.
        SCOPED_TRACE(c.name);
        OutputCapture capture;
        navigation->pushViewController(c.pushed, true);
        EXPECT_NE(capture.logMessages().find(c.expected), std::string::npos) << capture.logMessages();
        // A refused push leaves the stack as it was.
        EXPECT_EQ(navigation->viewControllers(), (Stack { menu }));
    }
    // The refused push leaves the other controller's stack as it was.
    EXPECT_EQ(other->viewControllers().size(), 1U);
}

TEST_F(NavigationTest, BarSitsBelowTheStatusBarAndHidingItGivesTheContentTheWholeView) {
    Rect bounds = navigation->view()->bounds();
    // The status bar height is taken from the top safe area inset of the main screen.
    Float top = platform::Screen::main().safeAreaInsets().top;
    window->layoutIfNeeded();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    // The bar sits right below the status bar, and the content view fills everything under it.
    EXPECT_EQ(navigation->navigationBar()->frame(), (Rect { 0, top, bounds.width(), NavigationBar::height }));
    EXPECT_EQ(navigation->contentView()->frame(), (Rect { 0, top + NavigationBar::height, bounds.width(),
                                                          bounds.height() - top - NavigationBar::height }));
    EXPECT_EQ(menu->view()->frame().size, navigation->contentView()->bounds().size);

    // An animated hide changes the flag at once, but the bar is hidden only after barHideDuration.
    navigation->setNavigationBarHidden(true, true);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(navigation->navigationBar()->isHidden());  // still sliding away
    advance(NavigationController::barHideDuration + 0.01);
    window->layoutIfNeeded();
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
    // With the bar hidden, the content covers the whole view, including the status bar area.
    EXPECT_EQ(navigation->contentView()->frame(), bounds);
    EXPECT_EQ(menu->view()->frame(), bounds);

    // A non-animated show takes effect at the next layout.
    navigation->setNavigationBarHidden(false, false);
    window->layoutIfNeeded();
    EXPECT_FALSE(navigation->navigationBar()->isHidden());
    EXPECT_EQ(navigation->contentView()->frame().y(), top + NavigationBar::height);

    // Hidden before the view loads (as at launch): laid out hidden from the start.
    auto launch = NavigationController::create(screen("home"));
    // The bar is hidden before any view exists, so the first layout already gives the content the
    // whole view.
    launch->setNavigationBarHidden(true, false);
    window->setRootViewController(launch);
    window->layoutIfNeeded();
    EXPECT_TRUE(launch->navigationBar()->isHidden());
    EXPECT_EQ(launch->contentView()->frame(), launch->view()->bounds());
}

TEST_F(NavigationTest, PresentedNavigationControllerBringsItsTopViewControllerOnScreen) {
    auto details = screen("details");
    auto presented = NavigationController::create(details);
    presented->setModalPresentationStyle(platform::ModalPresentationStyle::fullScreen);
    navigation->present(presented, true);
    // menu starts to disappear first, then details loads and starts to appear.
    EXPECT_EQ(*log, (Log { "menu.willDisappear", "details.didLoad", "details.willAppear" }));
    // visibleViewController returns the presented navigation controller, not its child.
    EXPECT_EQ(navigation->visibleViewController(), presented);
    // After one second the presentation has finished, so details is in the window and has
    // appeared.
    advance(1);
    EXPECT_EQ(details->view()->window(), window);
    EXPECT_TRUE(details->isAppeared());
    EXPECT_FALSE(menu->isAppeared());
}

TEST_F(NavigationTest, AViewThatExtendsUnderATranslucentBarStartsAtTheTop) {
    const Rect below = menu->view()->frame();
    // Without extending, the menu view's top sits below the top of the navigation view.
    EXPECT_GT(below.origin.y + navigation->contentView()->frame().origin.y, 0);
    struct Case {
        bool extends;
        bool translucent;
        bool fromTop;
    };
    // Only a view that extends under a translucent bar starts at y 0.
    const Case cases[] = { { true, true, true }, { true, false, false }, { false, true, false } };
    for (const auto& c : cases) {
        auto next = screen("next");
        next->setExtendsUnderTranslucentBar(c.extends);
        navigation->navigationBar()->setTranslucent(c.translucent);
        navigation->pushViewController(next, false);
        advance(1);
        // The content view's origin plus the view's origin gives the view's top in the navigation
        // view's coordinates.
        const Float top = navigation->contentView()->frame().origin.y + next->view()->frame().origin.y;
        EXPECT_EQ(top == 0, c.fromTop) << c.extends << c.translucent;
        // Popping puts back the single-root stack before the next case.
        navigation->popViewControllerAnimated(false);
        advance(1);
    }
}
