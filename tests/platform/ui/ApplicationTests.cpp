/*
 * Tests cover the shared Application, the main Screen, windows and view-controller appearance.
 * NotificationLog subscribes to the given notification names when built and removes its observers
 * when destroyed, so a test collects only what is posted while its log lives. LifeCycleDelegate
 * records each life-cycle callback, noting whether the application was still active during
 * willResignActive. Tests check screen geometry, window ordering by level and key-window handoff,
 * the life-cycle states and callbacks, deferred openURL answers, and the appearance callbacks a
 * window's root controller and a parent's child receive.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowScene.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Application;
using platform::ApplicationState;
using platform::NotificationCenter;
using platform::Rect;
using platform::RunLoop;
using platform::SceneActivationState;
using platform::Screen;
using platform::Window;
using ui_test::RecordingController;

namespace {

using Log = std::vector<std::string>;

// Records every notification of the given names while it lives.
struct NotificationLog {
    // The closures capture this shared_ptr by value rather than `this`, so each owns the vector it
    // writes to.
    std::shared_ptr<Log> names = std::make_shared<Log>();
    std::vector<std::shared_ptr<NotificationCenter::Observation>> tokens;
    explicit NotificationLog(std::initializer_list<const char*> watched) {
        for (const char* name : watched) {
            tokens.push_back(NotificationCenter::defaultCenter().addObserverForName(
                name, nullptr,
                [names = names](const platform::Notification& n) { names->push_back(n.name()); }));
        }
    }
    // Removing each observer stops recording once the log goes away; otherwise later tests'
    // notifications would keep landing in the vector.
    ~NotificationLog() {
        for (const auto& token : tokens) {
            NotificationCenter::defaultCenter().removeObserver(token);
        }
    }
};

class LifeCycleDelegate : public platform::ApplicationDelegate {
public:
    explicit LifeCycleDelegate(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    void applicationDidBecomeActive(Application&) override { m_log->push_back("delegate.didBecomeActive"); }
    // The test expects the "(active)" form, so this callback must run while the state is still
    // active.
    void applicationWillResignActive(Application& app) override {
        m_log->push_back(app.applicationState() == ApplicationState::active
                             ? "delegate.willResignActive(active)"
                             : "delegate.willResignActive");
    }
    void applicationDidEnterBackground(Application&) override {
        m_log->push_back("delegate.didEnterBackground");
    }
    void applicationWillEnterForeground(Application&) override {
        m_log->push_back("delegate.willEnterForeground");
    }
    void applicationWillTerminate(Application&) override { m_log->push_back("delegate.willTerminate"); }

private:
    std::shared_ptr<Log> m_log;
};

}  // namespace

TEST(Screen, ComesFromTheDeviceProfile) {
    Screen& screen = Screen::main();
    // The native bounds are the point bounds times the scale: 390 * 3 = 1170 and 844 * 3 = 2532.
    EXPECT_EQ(screen.bounds(), (Rect { 0, 0, 390, 844 }));
    EXPECT_DOUBLE_EQ(screen.scale(), 3);
    EXPECT_EQ(screen.nativeBounds(), (Rect { 0, 0, 1170, 2532 }));
}

TEST(Screen, CapturedChangePostsOnce) {
    NotificationLog log({ Screen::capturedDidChangeNotification });
    Screen& screen = Screen::main();
    EXPECT_FALSE(screen.isCaptured());
    // Setting true twice then false posts two notifications: the repeated true changes nothing and
    // posts nothing.
    screen.setCaptured(true);
    screen.setCaptured(true);
    EXPECT_TRUE(screen.isCaptured());
    screen.setCaptured(false);
    EXPECT_EQ(log.names->size(), 2u);
}

TEST(Application, WindowsInLevelOrderKeyWindowAndScene) {
    auto& app = Application::shared();
    auto first = Window::create();
    auto alert = Window::create({ 0, 0, 10, 10 });
    alert->setWindowLevel(platform::windowLevelAlert);
    auto second = Window::create();
    // The alert-level window was created second but is listed last: windows are ordered by level,
    // and by creation within a level.
    EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<Window>> { first, second, alert }));
    ASSERT_EQ(app.connectedScenes().size(), 1u);
    auto scene = app.connectedScenes().front();
    EXPECT_EQ(scene->windows(), app.windows());
    EXPECT_EQ(first->windowScene(), scene);

    EXPECT_EQ(app.keyWindow(), nullptr);
    EXPECT_TRUE(first->isHidden());  // windows start hidden
    first->makeKeyAndVisible();
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(first->isKeyWindow());
    EXPECT_EQ(scene->keyWindow(), first);

    // Another window made key takes over; hiding it hands the key back to the one still shown.
    second->makeKeyAndVisible();
    EXPECT_FALSE(first->isKeyWindow());
    EXPECT_EQ(app.keyWindow(), second);
    // Hiding the key window hands the key to the other window still shown, here the first one.
    second->setHidden(true);
    EXPECT_EQ(app.keyWindow(), first);

    // Windows are held weakly: one nobody keeps is gone from the list.
    second.reset();
    EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<Window>> { first, alert }));
}

TEST(Application, LifeCycleCallsTheDelegateThenPosts) {
    auto& app = Application::shared();
    auto log = std::make_shared<Log>();
    app.setDelegate(std::make_shared<LifeCycleDelegate>(log));
    NotificationLog notes(
        { Application::didBecomeActiveNotification, Application::willResignActiveNotification,
          Application::didEnterBackgroundNotification, Application::willEnterForegroundNotification,
          Application::willTerminateNotification });
    auto scene = app.connectedScenes().front();
    EXPECT_EQ(app.applicationState(), ApplicationState::inactive);
    EXPECT_EQ(scene->activationState(), SceneActivationState::foregroundInactive);

    // The state moves inactive, active, background, then inactive on returning to the foreground,
    // and the scene's activation state follows the same steps.
    app.becomeActive();
    EXPECT_EQ(app.applicationState(), ApplicationState::active);
    EXPECT_EQ(scene->activationState(), SceneActivationState::foregroundActive);
    app.resignActive();
    app.enterBackground();
    EXPECT_EQ(app.applicationState(), ApplicationState::background);
    EXPECT_EQ(scene->activationState(), SceneActivationState::background);
    app.enterForeground();
    EXPECT_EQ(app.applicationState(), ApplicationState::inactive);
    app.terminate();

    EXPECT_EQ(*log, (Log { "delegate.didBecomeActive", "delegate.willResignActive(active)",
                           "delegate.didEnterBackground", "delegate.willEnterForeground",
                           "delegate.willTerminate" }));
    EXPECT_EQ(*notes.names,
              (Log { Application::didBecomeActiveNotification, Application::willResignActiveNotification,
                     Application::didEnterBackgroundNotification,
                     Application::willEnterForegroundNotification, Application::willTerminateNotification }));
    // The shared application outlives the test, so its delegate is cleared here to keep it from
    // logging in other tests.
    app.setDelegate(nullptr);
}

TEST(Application, ScreenshotNotificationAndOpenURL) {
    auto& app = Application::shared();
    NotificationLog notes({ Application::userDidTakeScreenshotNotification });
    app.userDidTakeScreenshot();
    EXPECT_EQ(notes.names->size(), 1u);

    std::vector<std::optional<bool>> results;
    // The answer comes only after the run loop runs; with no URL handler installed it is false.
    app.openURL("https://store.example/app/id1?action=write-review",
                [&](bool ok) { results.emplace_back(ok); });
    EXPECT_TRUE(results.empty());  // answered later
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(results, (std::vector<std::optional<bool>> { false }));  // no host to open it

    // rfind at position 0 is a prefix test, so only URLs starting with "https:" are opened; the
    // mailto URL is answered false.
    app.setOpenURLHandler([](const std::string& url) { return url.rfind("https:", 0) == 0; });
    app.openURL("https://store.example/lookup");
    app.openURL("mailto:x", [&](bool ok) { results.emplace_back(ok); });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(results.back(), false);
    // openedURLs lists every attempt in order, including the failed ones and the one made without
    // a callback.
    EXPECT_EQ(app.openedURLs(),
              (std::vector<std::string> { "https://store.example/app/id1?action=write-review",
                                          "https://store.example/lookup", "mailto:x" }));
    app.setOpenURLHandler(nullptr);
}

TEST(Window, RootViewControllerFillsTheWindowAndAppearsWithIt) {
    auto log = std::make_shared<Log>();
    auto window = Window::create();
    auto controller = RecordingController::create("vc", log);
    window->setRootViewController(controller);
    // The window is still hidden, so setting the root only loads the view; the responder chain
    // then runs view, controller, window.
    EXPECT_EQ(*log, (Log { "vc.viewDidLoad" }));  // loaded, not shown: the window is hidden
    EXPECT_EQ(controller->view()->frame(), window->bounds());
    EXPECT_EQ(controller->view()->superview(), window);
    EXPECT_EQ(controller->view()->nextResponder(), controller);
    EXPECT_EQ(controller->nextResponder(), window);

    // Showing the window brings the appear callbacks, and laying it out the layout callbacks.
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    EXPECT_EQ(*log, (Log { "vc.viewDidLoad", "vc.viewWillAppear", "vc.viewDidAppear",
                           "vc.viewWillLayoutSubviews", "vc.viewDidLayoutSubviews" }));
    EXPECT_TRUE(controller->isAppeared());

    // The root view follows the window's size.
    window->setFrame({ 0, 0, 200, 300 });
    EXPECT_EQ(controller->view()->frame(), (Rect { 0, 0, 200, 300 }));

    // A new root replaces the old one, which disappears.
    log->clear();
    auto next = RecordingController::create("next", log);
    // The old root disappears before the new one loads and appears, and its view leaves the
    // window.
    window->setRootViewController(next);
    EXPECT_EQ(*log, (Log { "vc.viewWillDisappear", "vc.viewDidDisappear", "next.viewDidLoad",
                           "next.viewWillAppear", "next.viewDidAppear" }));
    EXPECT_EQ(controller->view()->superview(), nullptr);
    EXPECT_EQ(window->subviews().front(), next->view());

    log->clear();
    // Hiding the window makes the current root disappear.
    window->setHidden(true);
    EXPECT_EQ(*log, (Log { "next.viewWillDisappear", "next.viewDidDisappear" }));
}

TEST(ViewController, ChildrenFollowTheirParentsAppearance) {
    auto log = std::make_shared<Log>();
    auto parent = RecordingController::create("parent", log);
    auto child = RecordingController::create("child", log);
    parent->addChild(child);
    EXPECT_EQ(child->parent(), parent);
    parent->view()->addSubview(child->view());
    // With its view added to the parent's view, the child controller's next responder is the
    // parent's view.
    EXPECT_EQ(child->nextResponder(), parent->view());
    log->clear();
    // The repeated begin is ignored, so each callback is logged once, the parent before the child
    // in each phase.
    parent->beginAppearanceTransition(true, false);
    parent->beginAppearanceTransition(true, false);  // repeated: ignored
    parent->endAppearanceTransition();
    EXPECT_EQ(*log, (Log { "parent.viewWillAppear", "child.viewWillAppear", "parent.viewDidAppear",
                           "child.viewDidAppear" }));
    child->removeFromParent();
    EXPECT_TRUE(parent->children().empty());
    EXPECT_EQ(child->parent(), nullptr);
}
