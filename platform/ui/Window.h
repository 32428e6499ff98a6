#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform {

class ViewController;
class WindowScene;

// Where windows stand in front of each other: a higher level is in front.
using WindowLevel = double;
constexpr WindowLevel windowLevelNormal = 0;
constexpr WindowLevel windowLevelStatusBar = 1000;
constexpr WindowLevel windowLevelAlert = 2000;

// The top of a view hierarchy on the screen. A window starts hidden; makeKeyAndVisible() shows it and
// makes it the key window (the one that receives motion events when nothing else is first responder).
// Windows are listed by the application (held weakly, as the platform does: keep your window).
//
// Its root view controller's view fills it; the root view controller appears when the window is
// shown and disappears when it is hidden. Unhandled events go from the window to the application.
class Window : public View {
public:
    // A window with the main screen's bounds.
    static std::shared_ptr<Window> create();
    static std::shared_ptr<Window> create(const Rect& frame);
    ~Window() override;

    std::shared_ptr<Window> window() const override;

    std::shared_ptr<ViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(const std::shared_ptr<ViewController>& controller);

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // Hooks: the window became, or stopped being, the key window.
    virtual void becomeKeyWindow();
    virtual void resignKeyWindow();

    WindowLevel windowLevel() const { return m_windowLevel; }
    void setWindowLevel(WindowLevel level);

    // The scene the window belongs to (the application's one scene).
    std::shared_ptr<WindowScene> windowScene() const { return m_scene.lock(); }

    void setHidden(bool hidden) override;
    std::shared_ptr<Responder> nextResponder() const override;

protected:
    explicit Window(const Rect& frame);
    static void registerWindow(const std::shared_ptr<Window>& window);

private:
    friend class Application;

    std::shared_ptr<ViewController> m_rootViewController;
    WindowLevel m_windowLevel { windowLevelNormal };
    std::weak_ptr<WindowScene> m_scene;
};

}  // namespace platform
