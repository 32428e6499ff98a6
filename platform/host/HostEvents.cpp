/*
 * Turns what the host window reports into the application's life-cycle transitions, touches and
 * text edits. The window's flags (focused, minimised, at home) are kept here; each report changes
 * a flag, then reconcile walks the application from its current state to the one those flags call
 * for, one transition at a time. One Touch lives from pointerDown to pointerUp and is cancelled
 * when the application resigns active or when a new press begins. Once quit has run, reconcile,
 * pointerDown and the device keys do nothing.
 */
#include "platform/host/HostEvents.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Touch.h"

namespace platform {

namespace {

// The first responder, or null when there is none or when it does not take text.
std::shared_ptr<TextInput> currentTextInput() {
    return std::dynamic_pointer_cast<TextInput>(Responder::currentFirstResponder());
}

}  // namespace

HostEvents::HostEvents(Application& application) : m_application(application) {}

HostEvents::~HostEvents() = default;

// ---- Life cycle

void HostEvents::reconcile() {
    assertMainThread();
    if (m_terminated) {
        return;
    }
    // For example, a focused but minimised window gives foreground false and active false, so an
    // active application resigns and then enters the background in the same call.
    bool foreground = !m_minimised && !m_atHome;
    bool active = foreground && m_focused;
    ApplicationState state = m_application.applicationState();
    // The steps keep the platform's order: active to inactive to background, and back from
    // background to inactive to active. Each if sees the state that the one before it left.
    if (state == ApplicationState::active && !active) {
        cancelTouch();
        m_application.resignActive();
        state = ApplicationState::inactive;
    }
    if (state != ApplicationState::background && !foreground) {
        m_application.enterBackground();
        state = ApplicationState::background;
    }
    if (state == ApplicationState::background && foreground) {
        m_application.enterForeground();
        state = ApplicationState::inactive;
    }
    if (state == ApplicationState::inactive && active) {
        m_application.becomeActive();
    }
}

void HostEvents::windowFocusLost() {
    m_focused = false;
    reconcile();
}

void HostEvents::windowFocusGained() {
    m_focused = true;
    reconcile();
}

void HostEvents::windowMinimised() {
    m_minimised = true;
    reconcile();
}

void HostEvents::windowRestored() {
    m_minimised = false;
    // A restored window is the one the user went back to.
    m_focused = true;
    reconcile();
}

void HostEvents::homeKey() {
    // A toggle: the first press sends the application away, and the second brings it back as if
    // the window had been focused.
    m_atHome = !m_atHome;
    if (!m_atHome) {
        m_focused = true;
    }
    reconcile();
}

void HostEvents::quit() {
    assertMainThread();
    if (m_terminated) {
        return;
    }
    // Forcing unfocused and minimised makes reconcile resign and enter the background before
    // terminate. m_terminated is set only after that, because reconcile returns at once when it is
    // set.
    m_focused = false;
    m_minimised = true;
    reconcile();
    m_terminated = true;
    m_application.terminate();
}

// ---- Pointer

void HostEvents::pointerDown(Point screenPoint, int clickCount) {
    assertMainThread();
    if (m_terminated || m_application.applicationState() == ApplicationState::background) {
        return;
    }
    cancelTouch();
    // A click count below 1 is sent as 1.
    m_touch = Touch::create(screenPoint, clickCount < 1 ? 1 : clickCount);
    auto touch = m_touch;
    m_application.sendEvent(Event::touches({ touch }));
}

void HostEvents::pointerMoved(Point screenPoint) {
    assertMainThread();
    if (!m_touch) {
        return;
    }
    auto touch = m_touch;
    touch->update(TouchPhase::moved, screenPoint);
    m_application.sendEvent(Event::touches({ touch }));
}

void HostEvents::pointerUp(Point screenPoint) {
    assertMainThread();
    if (!m_touch) {
        return;
    }
    auto touch = std::move(m_touch);
    m_touch.reset();
    touch->update(TouchPhase::ended, screenPoint);
    m_application.sendEvent(Event::touches({ touch }));
}

void HostEvents::cancelTouch() {
    if (!m_touch) {
        return;
    }
    auto touch = std::move(m_touch);
    m_touch.reset();
    // A cancelled touch ends where it last was.
    touch->update(TouchPhase::cancelled, touch->locationOnScreen());
    m_application.sendEvent(Event::touches({ touch }));
}

// ---- Keyboard

bool HostEvents::typeText(const std::string& text) {
    assertMainThread();
    auto input = currentTextInput();
    if (!input || text.empty()) {
        return false;
    }
    input->insertText(text);
    return true;
}

bool HostEvents::backspaceKey() {
    assertMainThread();
    auto input = currentTextInput();
    if (!input) {
        return false;
    }
    input->deleteBackward();
    return true;
}

bool HostEvents::returnKey() {
    assertMainThread();
    auto input = currentTextInput();
    if (!input) {
        return false;
    }
    input->returnKey();
    return true;
}

// ---- Device keys

void HostEvents::shake() {
    assertMainThread();
    if (m_terminated || m_application.applicationState() != ApplicationState::active) {
        return;
    }
    // A shake is sent as a began and an ended motion event back to back, and only while the
    // application is active.
    m_application.sendEvent(Event::motion(EventSubtype::motionShake, MotionPhase::began));
    m_application.sendEvent(Event::motion(EventSubtype::motionShake, MotionPhase::ended));
}

void HostEvents::userScreenshot() {
    assertMainThread();
    if (m_terminated || m_application.applicationState() == ApplicationState::background) {
        return;
    }
    m_application.userDidTakeScreenshot();
}

}  // namespace platform
