#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class GestureRecognizer;
class View;
class Window;

enum class TouchPhase { began, moved, stationary, ended, cancelled };

// One finger on the screen, from the moment it lands until it lifts. The same object travels through
// every phase; the view it first landed on keeps receiving it, wherever the finger goes.
//
// The host (or a test) creates a touch where the finger lands, moves it with update(), and hands it
// to Application::sendEvent() after each change.
class Touch {
public:
    // A new touch in the began phase at `locationOnScreen` (screen points).
    static std::shared_ptr<Touch> create(Point locationOnScreen, int tapCount = 1);

    TouchPhase phase() const { return m_phase; }
    TimeInterval timestamp() const { return m_timestamp; }
    int tapCount() const { return m_tapCount; }

    // The view the touch landed on (set when the application delivers the began phase).
    std::shared_ptr<View> view() const { return m_view.lock(); }
    std::shared_ptr<Window> window() const { return m_window.lock(); }
    // The recognizers that receive this touch: those of its view and of the view's ancestors.
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return m_recognizers;
    }

    // The touch's location in `view`'s coordinates; with no view, in its window's coordinates.
    Point locationInView(const View* view) const;
    Point locationInView(const std::shared_ptr<View>& view) const { return locationInView(view.get()); }
    Point previousLocationInView(const View* view) const;
    Point previousLocationInView(const std::shared_ptr<View>& view) const {
        return previousLocationInView(view.get());
    }
    Point locationOnScreen() const { return m_location; }

    // Moves the touch to a new phase and place (for the host and for tests).
    void update(TouchPhase phase, Point locationOnScreen);

private:
    friend class Application;
    Touch() = default;
    Point locationIn(Point screenPoint, const View* view) const;

    TouchPhase m_phase { TouchPhase::began };
    TimeInterval m_timestamp { 0 };
    int m_tapCount { 1 };
    Point m_location;
    Point m_previousLocation;
    std::weak_ptr<View> m_view;
    std::weak_ptr<Window> m_window;
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers;
    // Set once a recognizer took the touch away from its view (the view was sent touchesCancelled).
    bool m_cancelledInView { false };
};

}  // namespace platform
