/*
 * Tests modal presentation and dismissal of view controllers. It checks the order of appearance
 * callbacks that each StageController writes to the shared log, which presentation styles take the
 * presenter off screen, timing driven by advance on the run loop's clock, and refusals that log a
 * line and change nothing. It also checks dismissing chains and the frames the presentation
 * controller gives on phones and pads. SetUp shows a root controller in the window and then clears
 * the log, so each test sees only its own events.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/ControllerTestSupport.h"

using platform::Float;
using platform::ModalPresentationStyle;
using platform::NavigationController;
using platform::OutputCapture;
using platform::Rect;
using platform::ViewController;
using vc_test::advance;
using vc_test::Log;
using vc_test::StageController;

namespace {

class PresentationTest : public vc_test::ControllerTest {
protected:
    void SetUp() override {
        root = StageController::create("root", log);
        show(root);
        log->clear();
    }
    std::shared_ptr<StageController> make(const std::string& name,
                                          ModalPresentationStyle style = ModalPresentationStyle::fullScreen) {
        auto controller = StageController::create(name, log);
        controller->setModalPresentationStyle(style);
        return controller;
    }
    std::shared_ptr<StageController> root;
};

}  // namespace

TEST_F(PresentationTest, AnimatedPresentationAndDismissalByStyle) {
    struct Case {
        ModalPresentationStyle style;
        bool presenterDisappears;
    };
    // Only fullScreen and currentContext take the presenter off screen; the other three leave it
    // visible beneath.
    const Case cases[] = {
        { ModalPresentationStyle::fullScreen, true },      { ModalPresentationStyle::currentContext, true },
        { ModalPresentationStyle::overFullScreen, false }, { ModalPresentationStyle::pageSheet, false },
        { ModalPresentationStyle::automatic, false },
    };
    for (const auto& c : cases) {
        // The style is traced as a number, since the enum has no printer.
        SCOPED_TRACE(static_cast<int>(c.style));
        log->clear();
        auto shown = make("b", c.style);
        int completions = 0;
        root->present(shown, true, [&] { ++completions; });
        // The presented view loads first. When the presenter disappears, its willDisappear goes at
        // index 1, between didLoad and willAppear.
        Log willPresent { "b.didLoad", "b.willAppear" };
        if (c.presenterDisappears) {
            willPresent.insert(willPresent.begin() + 1, "root.willDisappear");
        }
        EXPECT_EQ(*log, willPresent);
        EXPECT_TRUE(shown->isBeingPresented());
        EXPECT_EQ(root->presentedViewController(), shown);
        EXPECT_EQ(shown->presentingViewController(), root);
        EXPECT_EQ(shown->view()->window(), window);

        // The slide runs on the run loop's clock; the completion comes after it.
        log->clear();
        // Just before the transition duration nothing has finished; the next 0.02 crosses the end.
        advance(ViewController::transitionDuration - 0.01);
        EXPECT_TRUE(log->empty());
        EXPECT_EQ(completions, 0);
        advance(0.02);
        Log didPresent { "b.didAppear" };
        if (c.presenterDisappears) {
            // The presented controller's didAppear comes before the presenter's didDisappear.
            didPresent.push_back("root.didDisappear");
        }
        EXPECT_EQ(*log, didPresent);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(shown->isBeingPresented());
        // The presenter's view leaves the window only for the styles that hide it.
        EXPECT_EQ(root->view()->window() == nullptr, c.presenterDisappears);

        log->clear();
        // Dismiss is called on the presenter here, which closes what it presented.
        root->dismiss(true, [&] { ++completions; });
        Log willDismiss { "b.willDisappear" };
        if (c.presenterDisappears) {
            willDismiss.push_back("root.willAppear");
        }
        EXPECT_EQ(*log, willDismiss);
        EXPECT_TRUE(shown->isBeingDismissed());
        EXPECT_EQ(root->presentedViewController(), shown);  // until the transition has ended
        EXPECT_EQ(root->view()->window(), window);          // back before anything moves
        log->clear();
        advance(ViewController::transitionDuration + 0.01);
        Log didDismiss { "b.didDisappear" };
        if (c.presenterDisappears) {
            // On dismissal the order is reversed: the returning presenter's didAppear comes before
            // the dismissed controller's didDisappear.
            didDismiss.insert(didDismiss.begin(), "root.didAppear");
        }
        EXPECT_EQ(*log, didDismiss);
        EXPECT_EQ(completions, 2);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(shown->presentingViewController(), nullptr);
        // Once dismissal ends, the presentation controller is released as well.
        EXPECT_EQ(shown->presentationController(), nullptr);
        EXPECT_EQ(shown->view()->window(), nullptr);
        EXPECT_EQ(window->subviews().size(), 1U);  // only the root view: the container is gone
    }
}

TEST_F(PresentationTest, WithoutAnimationTheTransitionIsDoneAtOnceAndTheCompletionComesFromTheRunLoop) {
    auto shown = make("b");
    bool completed = false;
    // Without animation every appearance callback runs inside present, but the completion waits
    // for the run loop.
    root->present(shown, false, [&] { completed = true; });
    EXPECT_EQ(*log, (Log { "b.didLoad", "root.willDisappear", "b.willAppear", "b.didAppear",
                           "root.didDisappear" }));
    EXPECT_FALSE(completed);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(completed);

    log->clear();
    completed = false;
    shown->dismiss(false, [&] { completed = true; });  // the presented one asks its presenter
    EXPECT_EQ(*log, (Log { "b.willDisappear", "root.willAppear", "root.didAppear", "b.didDisappear" }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(completed);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(completed);
}

TEST_F(PresentationTest, RefusedPresentationsWriteALogLineAndChangeNothing) {
    // An over-full-screen controller is presented first, so root is already presenting when the
    // refusal cases run.
    auto first = make("first", ModalPresentationStyle::overFullScreen);
    root->present(first, false);
    log->clear();

    auto navigation = NavigationController::create(StageController::create("child", log));
    auto lonely = StageController::create("lonely", log);
    struct Case {
        std::string name;
        std::function<void(const std::shared_ptr<ViewController>&, bool*)> present;
        std::string expected;
    };
    const Case cases[] = {
        { "already presenting",
          [&](const auto& vc, bool* done) { root->present(vc, true, [done] { *done = true; }); },
          "which is already presenting <StageController: 0x" },
        { "presenter not in a window",
          [&](const auto& vc, bool* done) { lonely->present(vc, true, [done] { *done = true; }); },
          "whose view is not in the window hierarchy." },
        { "from a child: the presenter is the top of its hierarchy",
          [&](const auto& vc, bool* done) {
              navigation->topViewController()->present(vc, true, [done] { *done = true; });
          },
          "on <NavigationController: 0x" },
        { "already presented",
          [&](const auto&, bool* done) { lonely->present(first, true, [done] { *done = true; }); },
          "that is already being presented by <StageController: 0x" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutputCapture capture;
        bool done = false;
        auto extra = make("extra");
        // The same fresh controller is offered in each case, except the last, which offers first,
        // a controller that is already presented.
        c.present(extra, &done);
        advance(1);
        EXPECT_NE(capture.logMessages().find(c.expected), std::string::npos) << capture.logMessages();
        // Every refusal starts with "Attempt to present" except the one for a controller that is
        // already presented, which has its own wording.
        EXPECT_EQ(capture.logMessages().find("Attempt to present") == std::string::npos,
                  c.name == "already presented");
        // A refused presentation never runs its completion, never sets a presenter and never loads
        // the offered view.
        EXPECT_FALSE(done);
        EXPECT_EQ(extra->presentingViewController(), nullptr);
        EXPECT_FALSE(extra->isViewLoaded());
    }
    EXPECT_EQ(root->presentedViewController(), first);
    // No controller received an appearance callback.
    EXPECT_TRUE(log->empty());
}

TEST_F(PresentationTest, RefusalFromAChildNamesBothViewControllers) {
    auto child = StageController::create("child", log);
    auto navigation = NavigationController::create(child);
    window->setRootViewController(navigation);
    navigation->present(make("first"), false);
    OutputCapture capture;
    // The child asks, but the presenter named in the message is the navigation controller at the
    // top of its hierarchy, and the child appears after "(from".
    child->present(make("second"), false);
    const std::string& text = capture.logMessages();
    EXPECT_NE(text.find("Attempt to present <StageController: 0x"), std::string::npos) << text;
    EXPECT_NE(text.find(" on <NavigationController: 0x"), std::string::npos) << text;
    EXPECT_NE(text.find(" (from <StageController: 0x"), std::string::npos) << text;
    EXPECT_NE(text.find(") which is already presenting <StageController: 0x"), std::string::npos) << text;
}

TEST_F(PresentationTest, DismissingAChain) {
    auto a = make("a", ModalPresentationStyle::fullScreen);
    auto b = make("b", ModalPresentationStyle::overFullScreen);
    auto c = make("c", ModalPresentationStyle::fullScreen);
    root->present(a, false);
    a->present(b, false);
    b->present(c, false);
    // advance(0) lets the deferred work of the non-animated presentations run.
    advance(0);
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(c->presentingViewController(), b);

    // Dismiss on a presenter with something above: only what lies above it goes.
    log->clear();
    // b has c above it, so dismiss on b removes only c, and b itself stays presented by a.
    b->dismiss(false);
    EXPECT_EQ(*log, (Log { "c.willDisappear", "b.willAppear", "b.didAppear", "c.didDisappear" }));
    EXPECT_EQ(b->presentedViewController(), nullptr);
    EXPECT_EQ(a->presentedViewController(), b);

    // Dismiss from the bottom takes the whole chain, the top moving, the rest going at once.
    b->present(c, false);
    log->clear();
    bool completed = false;
    root->dismiss(true, [&] { completed = true; });
    // b was off screen (c covers it); a was on screen below b.
    EXPECT_EQ(*log, (Log { "c.willDisappear", "a.willDisappear", "root.willAppear" }));
    EXPECT_TRUE(a->isBeingDismissed());
    EXPECT_TRUE(c->isBeingDismissed());
    log->clear();
    advance(ViewController::transitionDuration + 0.01);
    // After the slide, root appears first, then the moving top and the one on screen below it
    // disappear; b, already hidden under c, gets no callback.
    EXPECT_EQ(*log, (Log { "root.didAppear", "c.didDisappear", "a.didDisappear" }));
    EXPECT_TRUE(completed);
    for (const auto& vc : { a, b, c }) {
        EXPECT_EQ(vc->presentingViewController(), nullptr);
        EXPECT_EQ(vc->presentedViewController(), nullptr);
        EXPECT_FALSE(vc->isBeingDismissed());
    }
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Only the root view is left in the window; every presentation container has been removed.
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<platform::View>> { root->view() }));

    // With nothing presented and not presented, dismiss does nothing (and calls nothing).
    completed = false;
    // Root presents nothing and is not presented, so the completion is never called.
    root->dismiss(true, [&] { completed = true; });
    advance(1);
    EXPECT_FALSE(completed);
}

TEST_F(PresentationTest, DismissFromInsideAPresentedNavigationControllerClosesIt) {
    auto screen = StageController::create("screen", log);
    auto navigation = NavigationController::create(screen);
    navigation->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    root->present(navigation, false);
    // The presenting link reaches the navigation controller's child, which shares its container's
    // presentation controller.
    EXPECT_EQ(screen->presentingViewController(), root);
    EXPECT_EQ(root->presentedViewController(), navigation);
    EXPECT_EQ(screen->presentationController(), navigation->presentationController());
    EXPECT_EQ(screen->navigationController(), navigation);

    log->clear();
    // A dismiss called deep inside the presented navigation controller closes the whole
    // presentation.
    screen->dismiss(false);
    EXPECT_EQ(*log,
              (Log { "screen.willDisappear", "root.willAppear", "root.didAppear", "screen.didDisappear" }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(navigation->presentingViewController(), nullptr);
}

TEST_F(PresentationTest, DismissWhilePresentingOrDismissingFinishesInOrder) {
    auto shown = make("b");
    std::vector<std::string> done;
    root->present(shown, true, [&] { done.push_back("presented"); });
    // 0.1 seconds in, the presentation is still running when dismiss is requested.
    advance(0.1);
    root->dismiss(true, [&] { done.push_back("dismissed 1"); });  // the presentation ends first
    // The pending presentation is finished at once, with its didAppear and didDisappear, before
    // the dismissal's will-callbacks begin.
    EXPECT_EQ(*log, (Log { "b.didLoad", "root.willDisappear", "b.willAppear", "b.didAppear",
                           "root.didDisappear", "b.willDisappear", "root.willAppear" }));
    advance(0.1);
    // A second dismiss during the running one adds its completion rather than starting a new
    // transition.
    shown->dismiss(true, [&] { done.push_back("dismissed 2"); });  // joins the dismissal under way
    advance(ViewController::transitionDuration);
    // Completions run in the order they were requested.
    EXPECT_EQ(done, (std::vector<std::string> { "presented", "dismissed 1", "dismissed 2" }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(log->back(), "b.didDisappear");
}

TEST_F(PresentationTest, ContainerCoversTheWindowAndSheetsLeaveAGapOnPhones) {
    auto full = make("full", ModalPresentationStyle::fullScreen);
    root->present(full, false);
    auto container = full->presentationController()->containerView();
    EXPECT_EQ(container->superview(), window);
    // For a full-screen presentation, the container and the presented view both fill the window's
    // bounds.
    EXPECT_EQ(container->frame(), window->bounds());
    EXPECT_EQ(full->view()->frame(), window->bounds());
    root->dismiss(false);

    auto sheet = make("sheet", ModalPresentationStyle::automatic);
    root->present(sheet, true);
    auto presentation = sheet->presentationController();
    // On a phone, automatic resolves to pageSheet.
    EXPECT_EQ(presentation->presentationStyle(), ModalPresentationStyle::pageSheet);
    Rect screen = platform::Screen::main().bounds();
    Float top = platform::Screen::main().safeAreaInsets().top + platform::PresentationController::sheetTopGap;
    Rect expected { 0, top, screen.width(), screen.height() - top };
    EXPECT_EQ(presentation->frameOfPresentedViewInContainerView(), expected);
    // It starts below the screen and slides up.
    EXPECT_EQ(presentation->presentedView()->layer()->presentation().frame().y(), screen.height());
    // Halfway through, the sheet's on-screen layer lies between its final top and the bottom of
    // the screen.
    advance(ViewController::transitionDuration / 2);
    Float halfway = presentation->presentedView()->layer()->presentation().frame().y();
    EXPECT_GT(halfway, top);
    EXPECT_LT(halfway, screen.height());
    advance(ViewController::transitionDuration / 2 + 0.01);
    EXPECT_EQ(presentation->presentedView()->layer()->presentation().frame(), expected);
    EXPECT_EQ(sheet->view()->superview(), presentation->presentedView());
    EXPECT_EQ(presentation->presentedView()->superview(), presentation->containerView());
}

TEST_F(PresentationTest, SheetsAreCentredFormsOnPads) {
    // SetUp built root for the phone, so it is made again after switching to the pad.
    usePad();
    root = StageController::create("root", log);
    show(root);
    auto sheet = make("sheet", ModalPresentationStyle::pageSheet);
    root->present(sheet, false);
    Rect frame = sheet->presentationController()->frameOfPresentedViewInContainerView();
    Rect screen = platform::Screen::main().bounds();
    // On a pad a page sheet has the fixed form-sheet size and is centred on both axes.
    EXPECT_EQ(frame.size, platform::PresentationController::formSheetSize);
    EXPECT_DOUBLE_EQ(frame.midX(), screen.midX());
    EXPECT_DOUBLE_EQ(frame.midY(), screen.midY());
}
