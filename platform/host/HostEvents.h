#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform {

class Application;
class Touch;

// What the host window reports, turned into what the application receives: the window's focus,
// minimising and restoring, the home key and quitting become the application's life-cycle
// transitions (each calls the delegate and posts the notification); the pointer becomes one touch;
// typed text, Backspace and Return go to the first responder when it takes text; the device keys
// shake the device and take a screenshot.
//
// Independent of SDL, so that tests drive it headless. Main thread only.
class HostEvents {
public:
    // Starts from an application that is active with a focused window (as after launch).
    explicit HostEvents(Application& application);
    ~HostEvents();
    HostEvents(const HostEvents&) = delete;
    HostEvents& operator=(const HostEvents&) = delete;

    // ---- Life cycle. The application is in the foreground while the window is not minimised and
    // the home key has not sent it away; active while in the foreground with the window focused.
    void windowFocusLost();
    void windowFocusGained();
    void windowMinimised();
    void windowRestored();
    // Sends the application to the background; pressing again brings it back.
    void homeKey();
    // Ends the application as the platform does: it resigns active and goes to the background
    // first if it was not there, then terminates. Later events are ignored.
    void quit();
    bool isTerminated() const { return m_terminated; }
    bool isAtHome() const { return m_atHome; }

    // ---- Pointer, in screen points. A press starts a touch (a click count of 2 is a double tap),
    // moves move it, the release ends it. Ignored while the application is in the background.
    void pointerDown(Point screenPoint, int clickCount = 1);
    void pointerMoved(Point screenPoint);
    void pointerUp(Point screenPoint);
    bool isTouching() const { return m_touch != nullptr; }

    // ---- Keyboard. Each answers whether a text input (the first responder) took the key.
    bool typeText(const std::string& text);
    bool backspaceKey();
    bool returnKey();

    // ---- Device keys.
    void shake();
    void userScreenshot();

private:
    // Moves the application to the state the window's flags call for, through the platform's
    // transitions in their order.
    void reconcile();
    void cancelTouch();

    Application& m_application;
    std::shared_ptr<Touch> m_touch;
    bool m_focused { true };
    bool m_minimised { false };
    bool m_atHome { false };
    bool m_terminated { false };
};

}  // namespace platform
