#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Responder.h"

namespace platform {

class ApplicationDelegate;
class Image;
class Window;
class WindowScene;

enum class ApplicationState { active, inactive, background };

// The running application: its windows and scene, its life-cycle state and notifications, the
// delivery of touches and motions, URL opening, and the snapshot of the screen.
//
// The host drives the life cycle (becomeActive() and the others), feeds events through sendEvent(),
// posts the screenshot notification, and answers openURL through the handler it installs.
class Application : public Responder {
public:
    static Application& shared();

    // Every window that exists, back to front: by window level, then in creation order.
    std::vector<std::shared_ptr<Window>> windows() const;
    // The windows that show on the screen, back to front: not hidden, and not held inside a view
    // (such a window is drawn with that view).
    std::vector<std::shared_ptr<Window>> shownWindows() const;
    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }
    // The connected scenes (one, holding every window).
    const std::vector<std::shared_ptr<WindowScene>>& connectedScenes() const { return m_scenes; }

    ApplicationState applicationState() const { return m_state; }

    std::shared_ptr<ApplicationDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate);

    // Life-cycle transitions: each sets the application's and the scene's state, calls the
    // delegate's hook and posts the matching notification (sender: the application).
    // The application starts inactive, as during launch.
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void terminate();

    static constexpr const char* didBecomeActiveNotification = "platform.application.didBecomeActive";
    static constexpr const char* willResignActiveNotification = "platform.application.willResignActive";
    static constexpr const char* didEnterBackgroundNotification = "platform.application.didEnterBackground";
    static constexpr const char* willEnterForegroundNotification = "platform.application.willEnterForeground";
    static constexpr const char* willTerminateNotification = "platform.application.willTerminate";
    static constexpr const char* userDidTakeScreenshotNotification =
        "platform.application.userDidTakeScreenshot";

    // The user took a screenshot (the host's F6, the automation step "screenshot"): saves the screen as
    // a PNG into the device's photo library, as a phone does, and posts the notification.
    void userDidTakeScreenshot();

    // Delivers an event. Touches: a touch that begins goes to the view hit-tested in the front-most
    // window that takes it, and stays with that view; gesture recognizers of the view and its
    // ancestors see it first, and one that recognizes cancels it in the view. Motions: to the first
    // responder, else to the key window's root view controller; each passes on along the chain.
    void sendEvent(const Event& event);

    // Asks the host to open a URL; `completion` runs later on the main run loop with whether it was
    // opened. Every request is kept (openedURLs) for inspection.
    void openURL(const std::string& url, std::function<void(bool success)> completion = {});
    void setOpenURLHandler(std::function<bool(const std::string& url)> handler);
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }

    // Every window of the application on the main screen, back to front, laid out and drawn into one
    // image of the screen's size and scale, transparent where no window draws; none when no image
    // could be made.
    std::shared_ptr<Image> snapshotScreen();
    // The host's picture of the screen, when it holds the current one, as the snapshot would draw it
    // (none otherwise): the snapshot then copies it instead of drawing every window again.
    void setCurrentScreenPictureSource(std::function<std::shared_ptr<Image>()> source);

    // The delegate, when it is a responder.
    std::shared_ptr<Responder> nextResponder() const override;

    ~Application() override;

private:
    friend class Window;
    Application();

    void addWindow(const std::shared_ptr<Window>& window);
    void setKeyWindow(const std::shared_ptr<Window>& window);
    void windowWasHidden(const std::shared_ptr<Window>& window);
    void setState(ApplicationState state);
    void post(const char* name);
    void sendTouches(const Event& event);
    void sendMotion(const Event& event);

    std::vector<std::shared_ptr<WindowScene>> m_scenes;
    std::weak_ptr<Window> m_keyWindow;
    ApplicationState m_state { ApplicationState::inactive };
    std::shared_ptr<ApplicationDelegate> m_delegate;
    std::function<bool(const std::string&)> m_openURLHandler;
    std::function<std::shared_ptr<Image>()> m_currentScreenPicture;
    std::vector<std::string> m_openedURLs;
};

}  // namespace platform
