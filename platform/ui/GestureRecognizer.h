#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Event.h"

namespace platform {

class View;

enum class GestureRecognizerState { possible, began, changed, ended, cancelled, failed };

// Watches the touches that land on its view (or below it) and turns a pattern of them into a
// gesture. Recognizers see each touch before the view it landed on. When one recognizes (a discrete
// gesture ends, or a continuous one begins) the others watching the same touches fail, and, with
// cancelsTouchesInView on (the default), the view is sent touchesCancelled and no further phases.
//
// Subclasses override the touch hooks and reset(), and move the state with setState(); the targets
// run when the state becomes began, changed, ended or cancelled. Before recognizing, every view from
// the touch's view up to the recognizer's view is asked gestureRecognizerShouldBegin().
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer& recognizer)>;

    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    std::shared_ptr<View> view() const { return m_view.lock(); }
    GestureRecognizerState state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }

    // Adds an action run when the gesture is recognized (a target that may go away should be
    // captured weakly by the action).
    void addTarget(Action action);

    // Where the gesture is: the centroid of its touches, in `view`'s coordinates (null: the window's).
    Point locationInView(const View* view) const;
    std::size_t numberOfTouches() const { return m_touches.size(); }

protected:
    explicit GestureRecognizer(Action action);

    void setState(GestureRecognizerState state);
    const TouchSet& touches() const { return m_touches; }

    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    // Hook: back to the possible state after a gesture ended or failed.
    virtual void reset();

private:
    friend class Application;
    friend class View;

    // Delivers one phase of `touches` (all watched by this recognizer).
    void deliver(const TouchSet& touches, const Event& event);
    // Forgets touches that ended; once none is left, a finished recognizer resets.
    void touchesFinished(const TouchSet& touches);
    bool isDone() const;

    std::weak_ptr<View> m_view;
    GestureRecognizerState m_state { GestureRecognizerState::possible };
    bool m_enabled { true };
    bool m_cancelsTouchesInView { true };
    std::vector<Action> m_actions;
    TouchSet m_touches;
    Point m_lastLocationOnScreen;
};

}  // namespace platform
