/*
 * Tests AutomationDriver against a nib-loaded test screen and a few hand-built windows. It finds
 * views by tag, text and outlet, taps and types like a finger and keyboard would, and shakes,
 * takes screenshots and moves the app between background and foreground. It also drags and waits
 * on the virtual run-loop clock. The driver is built with no arguments and works on the window
 * each test has made key and visible. Effects are checked through the shared nib_test::events()
 * log, the owner's outlets and the process-wide Application and NotificationCenter.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/automation/AutomationDriver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/NibTestClasses.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::AutomationDriver;
using platform::Color;
using platform::View;

namespace {

// The fixture screen in a window of its own.
struct Screen {
    std::shared_ptr<nib_test::TestScreen> owner = nib_test::TestScreen::create();
    std::shared_ptr<View> root;
    std::shared_ptr<platform::Window> window = platform::Window::create();
    AutomationDriver driver;

    // Registers the nib classes before loading and instantiates TestScreen with owner so its
    // outlets point at the created views. It then clears the shared event log, so each test sees
    // only the events its own steps cause.
    Screen() {
        nib_test::registerClasses();
        auto nib = platform::Nib::load("TestScreen", nib_test::fixtures());
        root = nib.value->instantiate(owner).value;
        window->addSubview(root);
        window->makeKeyAndVisible();
        nib_test::events().clear();
    }
};

}  // namespace

TEST(AutomationDriver, FindsViewsByTagTextAndOutlet) {
    Screen s;
    auto& d = s.driver;
    EXPECT_EQ(d.findByTag(7), s.owner->playButton);
    EXPECT_EQ(d.findByText("Play"), s.owner->playButton);  // the button, not its title label
    EXPECT_EQ(d.findByText("Welcome"), s.owner->titleLabel.lock());
    EXPECT_EQ(d.findByText("Board"), s.owner->toolbar->titleLabel());
    EXPECT_EQ(d.findByOutlet("nameField"), s.owner->nameField);
    auto mute = d.findByOutlet("muteButton");
    ASSERT_TRUE(mute);
    // The mute outlet holds a toolbar item rather than a view, so findByOutlet answers the view
    // the toolbar made for that item.
    EXPECT_EQ(mute, s.owner->toolbar->viewForItem(s.owner->muteButton));
    // A miss answers an empty pointer instead of failing the test.
    EXPECT_FALSE(d.findByText("Nothing"));
    EXPECT_FALSE(d.findByOutlet("nothing"));
    EXPECT_FALSE(d.findByTag(999));

    // A screen in front wins over the same text behind it.
    auto front = View::create({ 0, 0, 390, 844 });
    front->setBackgroundColor(Color::whiteColor());
    auto label = platform::Label::create({ 0, 0, 200, 40 });
    label->setText("Welcome");
    front->addSubview(label);
    // Added after the nib root, this view is the window's front-most subview, so its label is
    // found before the one behind it.
    s.window->addSubview(front);
    EXPECT_EQ(d.findByText("Welcome"), label);
}

TEST(AutomationDriver, TapsOnlyWhatAFingerWouldReach) {
    Screen s;
    auto& d = s.driver;
    EXPECT_FALSE(d.tap(d.findByText("Secret")));  // hidden
    EXPECT_FALSE(d.tap(d.findByText("Off")));     // disabled
    EXPECT_FALSE(d.tap(nullptr));
    // None of the refused taps reached an action.
    EXPECT_TRUE(nib_test::events().empty());

    // An opaque screen in front covers the button and the label.
    auto cover = View::create({ 0, 0, 390, 844 });
    cover->setBackgroundColor(Color::blackColor());
    s.window->addSubview(cover);
    // Both checks ask what is visible, not what exists: the button and label are still in the
    // tree, just under an opaque full-window view.
    EXPECT_FALSE(d.isShown(*s.owner->playButton));
    EXPECT_FALSE(d.isTextShown("Welcome"));
    EXPECT_FALSE(d.tap(s.owner->playButton));
    EXPECT_TRUE(nib_test::events().empty());

    // A translucent one does not hide what is below it, but still takes the touches.
    cover->setBackgroundColor(Color::blackColor().withAlpha(0.4));
    EXPECT_TRUE(d.isTextShown("Welcome"));
    // Visibility and touch delivery differ here: text under a 40% black cover counts as shown, yet
    // the tap on the button is still refused.
    EXPECT_FALSE(d.tap(s.owner->playButton));

    cover->removeFromSuperview();
    // With the cover gone the tap reaches the button, whose action logs play with its tag, 7.
    EXPECT_TRUE(d.tap(s.owner->playButton));
    EXPECT_EQ(nib_test::events(), (std::vector<std::string> { "play:7" }));
    // A label takes no touches itself: its tap goes to the view that holds it, harmlessly.
    EXPECT_TRUE(d.tap(d.findByText("Welcome")));
}

TEST(AutomationDriver, TypesIntoTheFirstResponder) {
    Screen s;
    auto& d = s.driver;
    // Nothing is first responder yet, so typed text has nowhere to go.
    EXPECT_FALSE(d.type("nobody listens"));
    ASSERT_TRUE(d.tap(s.owner->nameField));
    EXPECT_TRUE(s.owner->nameField->isFirstResponder());
    // Each type call appends to the field's text: "Ann" then " Lee" gives "Ann Lee".
    EXPECT_TRUE(d.type("Ann"));
    EXPECT_TRUE(d.type(" Lee"));
    EXPECT_EQ(s.owner->nameField->text(), "Ann Lee");
    // Typed text is found on screen like any other shown text.
    EXPECT_TRUE(d.isTextShown("Ann Lee"));
}

TEST(AutomationDriver, ShakeScreenshotAndLifeCycle) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto controller = ui_test::RecordingController::create("c", log);
    // The controller is allowed to become first responder; the shake below is expected to reach it
    // as a motionEnded entry in the shared log.
    controller->acceptsFirstResponder = true;
    auto window = platform::Window::create();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    AutomationDriver d;
    // Lets pending work from showing the window finish before any event is sent.
    d.runUntilIdle();

    d.shake();
    EXPECT_NE(std::find(log->begin(), log->end(), "c.motionEnded(shake)"), log->end());

    int screenshots = 0;
    // The observer captures screenshots by reference, so it is removed before the counter leaves
    // scope. Exactly one notification must arrive for one takeUserScreenshot call.
    auto observation = platform::NotificationCenter::defaultCenter().addObserverForName(
        platform::Application::userDidTakeScreenshotNotification, nullptr,
        [&](const auto&) { ++screenshots; });
    d.takeUserScreenshot();
    EXPECT_EQ(screenshots, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(observation);

    auto& app = platform::Application::shared();
    // Application::shared() is process-wide, so the test moves it back to active after
    // backgrounding it.
    d.enterBackground();
    EXPECT_EQ(app.applicationState(), platform::ApplicationState::background);
    d.enterForeground();
    EXPECT_EQ(app.applicationState(), platform::ApplicationState::active);
}

TEST(AutomationDriver, DragsAndWaitsOnTheVirtualClock) {
    auto window = platform::Window::create();
    auto scroll = platform::ScrollView::create({ 0, 0, 390, 844 });
    scroll->setContentSize({ 390, 3000 });
    window->addSubview(scroll);
    window->makeKeyAndVisible();
    AutomationDriver d;
    // The three touch points move the finger from y 700 to y 400, dragging the content up 300
    // points. After one second of virtual time the offset is expected at 300, within 1 point.
    d.drag({ { 200, 700 }, { 200, 600 }, { 200, 400 } });
    d.wait(1);
    EXPECT_NEAR(scroll->contentOffset().y, 300, 1);

    bool fired = false;
    // The block is due at 0.9 seconds. After 0.5 it has not fired; after a further 0.5, 1.0 in
    // all, it has, so each wait advances the virtual clock by its own amount.
    platform::RunLoop::main().postDelayed(0.9, [&] { fired = true; });
    d.wait(0.5);
    EXPECT_FALSE(fired);
    d.wait(0.5);
    EXPECT_TRUE(fired);
}
