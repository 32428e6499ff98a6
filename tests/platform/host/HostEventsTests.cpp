/*
 * These tests cover HostEvents, which turns window-system happenings (focus, minimising,
 * restoring, the home key, quitting, the pointer, keys, shake and screenshot) into Application
 * life-cycle changes and UI input. They also cover Letterbox, which fits the 390 x 844 screen into
 * a window and maps points both ways. The fixture makes the shared application active, installs a
 * RecordingDelegate and observes six application notifications into the same Log, so a single list
 * shows each delegate call followed by its notification. TearDown removes the observers and the
 * delegate because Application and the notification center are shared by every test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HostEvents.h"
#include "platform/host/Letterbox.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Application;
using platform::ApplicationState;
using platform::HostEvents;
using platform::Letterbox;
using platform::NotificationCenter;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

using Log = std::vector<std::string>;

// Writes the delegate's calls and the application's notifications, in the order they come.
class RecordingDelegate : public platform::ApplicationDelegate {
public:
    explicit RecordingDelegate(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    void applicationDidBecomeActive(Application&) override { m_log->push_back("didBecomeActive"); }
    void applicationWillResignActive(Application&) override { m_log->push_back("willResignActive"); }
    void applicationDidEnterBackground(Application&) override { m_log->push_back("didEnterBackground"); }
    void applicationWillEnterForeground(Application&) override { m_log->push_back("willEnterForeground"); }
    void applicationWillTerminate(Application&) override { m_log->push_back("willTerminate"); }

private:
    std::shared_ptr<Log> m_log;
};

class HostEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made active before the delegate is set, so this transition is not written to the log.
        Application::shared().becomeActive();
        Application::shared().setDelegate(std::make_shared<RecordingDelegate>(log));
        for (const char* name :
             { Application::didBecomeActiveNotification, Application::willResignActiveNotification,
               Application::didEnterBackgroundNotification, Application::willEnterForegroundNotification,
               Application::willTerminateNotification, Application::userDidTakeScreenshotNotification }) {
            // A null object observes the name from any sender. The lambda holds its own copy of
            // the Log pointer, and the token is kept so that TearDown can remove it.
            tokens.push_back(NotificationCenter::defaultCenter().addObserverForName(
                name, nullptr, [log = log](const platform::Notification& n) { log->push_back(n.name()); }));
        }
    }
    // Without removal, notifications posted in later tests would still reach this fixture's Log.
    void TearDown() override {
        for (const auto& token : tokens) {
            NotificationCenter::defaultCenter().removeObserver(token);
        }
        Application::shared().setDelegate(nullptr);
    }

    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::vector<std::shared_ptr<NotificationCenter::Observation>> tokens;
    // A HostEvents bound to the shared application, made fresh for each test.
    HostEvents events { Application::shared() };
};

// Each delegate call is followed by its notification.
Log resign() {
    return { "willResignActive", Application::willResignActiveNotification };
}
Log background() {
    return { "didEnterBackground", Application::didEnterBackgroundNotification };
}
Log foreground() {
    return { "willEnterForeground", Application::willEnterForegroundNotification };
}
Log active() {
    return { "didBecomeActive", Application::didBecomeActiveNotification };
}
Log terminated() {
    return { "willTerminate", Application::willTerminateNotification };
}

// Concatenates the parts in order, so join({ resign(), active() }) gives four entries: resign's
// pair, then active's pair.
Log join(std::initializer_list<Log> parts) {
    Log all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace

// Each case runs its steps as HostEvents member functions, in order. Gaining focus while already
// active, gaining focus while minimised, and restoring a window after the home key all add
// nothing. Once quit, the application stays in the background and later events do nothing.
TEST_F(HostEventsTest, WindowEventsFollowThePlatformsLifeCycleOrder) {
    struct Case {
        const char* name;
        std::vector<void (HostEvents::*)()> steps;
        Log expected;
        ApplicationState finalState;
    };
    const std::vector<Case> cases {
        { "focus lost", { &HostEvents::windowFocusLost }, resign(), ApplicationState::inactive },
        { "focus lost and regained",
          { &HostEvents::windowFocusLost, &HostEvents::windowFocusGained },
          join({ resign(), active() }),
          ApplicationState::active },
        { "focus gained twice does nothing",
          { &HostEvents::windowFocusGained },
          {},
          ApplicationState::active },
        { "minimised",
          { &HostEvents::windowMinimised },
          join({ resign(), background() }),
          ApplicationState::background },
        { "minimised after losing focus",
          { &HostEvents::windowFocusLost, &HostEvents::windowMinimised },
          join({ resign(), background() }),
          ApplicationState::background },
        { "minimised and restored",
          { &HostEvents::windowMinimised, &HostEvents::windowRestored },
          join({ resign(), background(), foreground(), active() }),
          ApplicationState::active },
        { "focus while minimised stays in the background",
          { &HostEvents::windowMinimised, &HostEvents::windowFocusGained },
          join({ resign(), background() }),
          ApplicationState::background },
        { "home and back",
          { &HostEvents::homeKey, &HostEvents::homeKey },
          join({ resign(), background(), foreground(), active() }),
          ApplicationState::active },
        { "restoring the window does not leave home",
          { &HostEvents::homeKey, &HostEvents::windowMinimised, &HostEvents::windowRestored },
          join({ resign(), background() }),
          ApplicationState::background },
        { "quit while active",
          { &HostEvents::quit },
          join({ resign(), background(), terminated() }),
          ApplicationState::background },
        { "quit from the background",
          { &HostEvents::homeKey, &HostEvents::quit },
          join({ resign(), background(), terminated() }),
          ApplicationState::background },
        { "events after quitting are ignored",
          { &HostEvents::quit, &HostEvents::windowRestored, &HostEvents::homeKey, &HostEvents::quit },
          join({ resign(), background(), terminated() }),
          ApplicationState::background },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host and an active application for each case.
        HostEvents host(Application::shared());
        // A case can end in the background, and the application has to come to the foreground
        // before it can become active.
        if (Application::shared().applicationState() == ApplicationState::background) {
            Application::shared().enterForeground();
        }
        Application::shared().becomeActive();
        // Cleared after the reset, so only the case's own steps are compared.
        log->clear();
        for (auto step : c.steps) {
            (host.*step)();
        }
        EXPECT_EQ(*log, c.expected);
        EXPECT_EQ(Application::shared().applicationState(), c.finalState);
    }
}

TEST_F(HostEventsTest, PointerOnTheLetterboxedScreenTapsTheButtonUnderIt) {
    // A 390 x 844 screen in a 1000 x 1000 window: drawn 462 x 1000 pixels wide, with bars of 269 on
    // each side.
    Letterbox box = Letterbox::fit({ 390, 844 }, { 1000, 1000 });
    auto window = platform::Window::create();
    auto button = platform::Button::create(platform::ButtonType::system, { 300, 700, 80, 40 });
    int taps = 0;
    button->addAction(platform::ControlEvent::touchUpInside, [&taps](platform::Control&) { ++taps; });
    window->addSubview(button);
    window->makeKeyAndVisible();

    // The button spans x 300 to 380 and y 700 to 740, so (340, 720) lies inside it. At about 1.185
    // window pixels per point that is window position (672, 853), roughly.
    Point onButton = box.windowPosition({ 340, 720 });
    auto down = box.screenPoint(onButton);
    ASSERT_TRUE(down.has_value());
    events.pointerDown(*down);
    EXPECT_TRUE(events.isTouching());
    events.pointerUp(box.clampedScreenPoint(onButton));
    EXPECT_EQ(taps, 1);

    // A press in the bars is no touch; a drag that leaves the screen ends on its edge.
    EXPECT_FALSE(box.screenPoint({ 100, 500 }).has_value());
    // Starts the touch at screen (10, 10), far from the button. A window x of -50 is clamped to
    // the screen's left edge, and window y 500 maps to about y 422.
    events.pointerDown(*box.screenPoint(box.windowPosition({ 10, 10 })));
    events.pointerMoved(box.clampedScreenPoint({ -50, 500 }));
    events.pointerUp(box.clampedScreenPoint({ -50, 500 }));
    EXPECT_FALSE(events.isTouching());
    // The touch began off the button, so the count stays at 1.
    EXPECT_EQ(taps, 1);
}

// Losing focus resigns the application, which cancels the open touch. Once minimised, the
// application is in the background, so a later press and release reach no view.
TEST_F(HostEventsTest, PointerIsIgnoredInTheBackgroundAndCancelledOnResign) {
    auto window = platform::Window::create();
    auto recorded = std::make_shared<Log>();
    auto view = ui_test::RecordingView::create("view", { 0, 0, 390, 844 }, recorded);
    view->handlesTouches = true;
    window->addSubview(view);
    window->makeKeyAndVisible();

    events.pointerDown({ 100, 100 });
    events.windowFocusLost();
    EXPECT_FALSE(events.isTouching());
    events.windowMinimised();
    events.pointerDown({ 100, 100 });
    events.pointerUp({ 100, 100 });
    EXPECT_EQ(*recorded, (Log { "view.began", "view.cancelled" }));
}

// typeText returns false while no text field is first responder. Tapping (50, 120) inside the
// field makes it first responder. Typing "hé" then "llo" gives "héllo", backspace removes the last
// "o", and return fires editingDidEndOnExit once.
TEST_F(HostEventsTest, KeyboardGoesToTheTextFieldBeingEdited) {
    auto window = platform::Window::create();
    auto field = platform::TextField::create({ 20, 100, 300, 40 });
    int returns = 0;
    field->addAction(platform::ControlEvent::editingDidEndOnExit,
                     [&returns](platform::Control&) { ++returns; });
    window->addSubview(field);
    window->makeKeyAndVisible();

    // Nothing edits yet: the keys go nowhere.
    EXPECT_FALSE(events.typeText("x"));

    ui_test::tap({ 50, 120 });
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(events.typeText("h\u00e9"));
    EXPECT_TRUE(events.typeText("llo"));
    EXPECT_TRUE(events.backspaceKey());
    EXPECT_EQ(field->text(), "h\u00e9ll");
    EXPECT_TRUE(events.returnKey());
    EXPECT_EQ(returns, 1);
}

TEST_F(HostEventsTest, DeviceKeysShakeAndTakeAScreenshot) {
    auto window = platform::Window::create();
    auto recorded = std::make_shared<Log>();
    window->setRootViewController(ui_test::RecordingController::create("root", recorded));
    window->makeKeyAndVisible();
    // The screen as it shows, laid out: the screenshot draws it (into the photo library).
    window->layoutIfNeeded();
    // Drops what showing and laying out the window wrote, so only the device keys' effects are
    // compared.
    recorded->clear();
    log->clear();

    // A shake reaches the root controller as a motion begin and end. A screenshot only posts its
    // notification, without any delegate call.
    events.shake();
    events.userScreenshot();
    EXPECT_EQ(*recorded, (Log { "root.motionBegan", "root.motionEnded(shake)" }));
    EXPECT_EQ(*log, (Log { Application::userDidTakeScreenshotNotification }));

    // In the background the device keys do nothing.
    events.homeKey();
    recorded->clear();
    log->clear();
    events.shake();
    events.userScreenshot();
    EXPECT_TRUE(recorded->empty());
    EXPECT_TRUE(log->empty());
}

// The screen is scaled by the smaller of the two window-to-screen ratios and centred. A 1000 x
// 1000 window gives a scale of about 1.185, a width of 462 and bars of 269. A 390 x 1000 window
// gives a scale of 1 and bars of (1000 - 844) / 2 = 78. A window of zero width gives an empty
// destination.
TEST(Letterbox, KeepsTheScreensAspectAndMapsBothWays) {
    struct Case {
        Size window;
        Rect destination;
    };
    const Case cases[] {
        { { 390, 844 }, { 0, 0, 390, 844 } },       // exactly the screen
        { { 1000, 1000 }, { 269, 0, 462, 1000 } },  // bars left and right
        { { 390, 1000 }, { 0, 78, 390, 844 } },     // bars above and below
        { { 195, 422 }, { 0, 0, 195, 422 } },       // half size
        { { 0, 500 }, { 0, 0, 0, 0 } },             // nothing shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width << " x " << c.window.height);
        Letterbox box = Letterbox::fit({ 390, 844 }, c.window);
        EXPECT_EQ(box.destination, c.destination);
        // With nothing shown, there is no mapping to test in either direction, and no window point
        // lands on the screen.
        if (box.destination.isEmpty()) {
            EXPECT_FALSE(box.screenPoint({ 0, 0 }).has_value());
            continue;
        }
        // The top-left corner, the centre and the bottom-right pixel must come back from a round
        // trip to within 1e-9.
        for (Point p : { Point { 0, 0 }, Point { 195, 422 }, Point { 389, 843 } }) {
            auto back = box.screenPoint(box.windowPosition(p));
            ASSERT_TRUE(back.has_value());
            EXPECT_NEAR(back->x, p.x, 1e-9);
            EXPECT_NEAR(back->y, p.y, 1e-9);
        }
    }
}
