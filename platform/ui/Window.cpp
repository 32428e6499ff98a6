/*
 * Creates windows and registers them with the shared application, and keeps the root view
 * controller's view filling the window. The root controller gets appearance transitions when the
 * window is shown or hidden, or when the root changes. create() builds the window and then hands
 * it to registerWindow(). setHidden() and setRootViewController() drive the controller's begin/end
 * appearance calls, and hiding a window also tells the application. Responder calls the window
 * does not handle go to its superview or, at the top, to the application.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowScene.h"

namespace platform {

std::shared_ptr<Window> Window::create() {
    return create(Screen::main().bounds());
}

std::shared_ptr<Window> Window::create(const Rect& frame) {
    // The constructor is protected, so the window is built with new; it is registered only once a
    // shared_ptr owns it.
    std::shared_ptr<Window> window(new Window(frame));
    registerWindow(window);
    return window;
}

void Window::registerWindow(const std::shared_ptr<Window>& window) {
    Application::shared().addWindow(window);
}

Window::Window(const Rect& frame) : View(frame) {
    // This calls the base setter and not the override, so construction sends no appearance
    // transition and no hidden notice.
    View::setHidden(true);
}

Window::~Window() = default;

std::shared_ptr<Window> Window::window() const {
    // Called on a const object, shared_from_this() yields a pointer to a const Responder; the
    // casts return this window as its own window.
    return std::static_pointer_cast<Window>(std::const_pointer_cast<Responder>(shared_from_this()));
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    assertMainThread();
    // Setting the same controller again returns early, so it never gets a disappear/appear pair.
    if (controller == m_rootViewController) {
        return;
    }
    auto old = m_rootViewController;
    bool visible = !isHidden();
    if (old) {
        if (visible) {
            old->beginAppearanceTransition(false, false);
        }
        // The old view is removed only while it is still this window's subview; a view moved
        // elsewhere is left where it is.
        if (auto oldView = old->viewIfLoaded(); oldView && oldView->superview().get() == this) {
            oldView->removeFromSuperview();
        }
        if (visible) {
            old->endAppearanceTransition();
        }
    }
    m_rootViewController = controller;
    if (controller) {
        auto view = controller->view();
        view->setFrame(bounds());
        view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
        if (visible) {
            controller->beginAppearanceTransition(true, false);
        }
        // Index 0 puts the root view behind every other subview of the window.
        insertSubview(view, 0);
        if (visible) {
            controller->endAppearanceTransition();
        }
    }
}

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}

void Window::makeKeyWindow() {
    assertMainThread();
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(sharedView()));
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

void Window::becomeKeyWindow() {}
void Window::resignKeyWindow() {}

void Window::setWindowLevel(WindowLevel level) {
    m_windowLevel = level;
}

void Window::setHidden(bool hidden) {
    assertMainThread();
    bool wasHidden = isHidden();
    View::setHidden(hidden);
    // Transitions and the hidden notice are sent only when the state actually changes.
    if (wasHidden == hidden) {
        return;
    }
    auto self = std::static_pointer_cast<Window>(sharedView());
    if (m_rootViewController) {
        m_rootViewController->beginAppearanceTransition(!hidden, false);
        m_rootViewController->endAppearanceTransition();
    }
    if (hidden) {
        Application::shared().windowWasHidden(self);
    }
}

std::shared_ptr<Responder> Window::nextResponder() const {
    if (auto up = superview()) {
        return up;
    }
    return Application::shared().shared_from_this();
}

}  // namespace platform
