/*
 * Tracks touches on a control, turns them into control events and runs the registered actions.
 * touchesBegan sets m_tracking, and touchIsInside, which accepts touches up to touchMargin outside
 * the bounds, chooses the drag and touch-up events. Each state setter returns early when nothing
 * changes and otherwise calls stateDidChange. Actions are entries with an id, an event mask and an
 * optional target key, and sendActions copies the due ones before running them.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace platform {

std::shared_ptr<Control> Control::create(const Rect& frame) {
    return std::shared_ptr<Control>(new Control(frame));
}

Control::Control(const Rect& frame) : View(frame) {}

void Control::setEnabled(bool enabled) {
    assertMainThread();
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    // Disabling drops highlight and tracking, so a touch already in progress sends nothing more;
    // setting the fields directly means stateDidChange runs only once.
    if (!enabled) {
        m_highlighted = false;
        m_tracking = false;
    }
    stateDidChange();
}

void Control::setSelected(bool selected) {
    assertMainThread();
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    assertMainThread();
    if (highlighted == m_highlighted) {
        return;
    }
    m_highlighted = highlighted;
    stateDidChange();
}

ControlState Control::state() const {
    // For example, highlighted plus selected gives 1|4 = 5, and normal (0) remains only when no
    // flag is set.
    ControlState state = ControlState::normal;
    if (m_highlighted) {
        state = state | ControlState::highlighted;
    }
    if (!m_enabled) {
        state = state | ControlState::disabled;
    }
    if (m_selected) {
        state = state | ControlState::selected;
    }
    return state;
}

void Control::stateDidChange() {
    setNeedsLayout();
    setNeedsDisplay();
}

// ---- Target-action

Control::ActionId Control::addAction(ControlEvent events, Action action) {
    return addActionFor(nullptr, events, std::move(action));
}

Control::ActionId Control::addActionFor(const void* target, ControlEvent events, Action action) {
    // An empty action is refused with 0, an id that is never handed out because ids start at 1 and
    // only increase.
    if (!action) {
        return 0;
    }
    ActionId id = m_nextId++;
    m_actions.push_back({ id, events, target, std::move(action) });
    return id;
}

void Control::removeAction(ActionId id) {
    std::erase_if(m_actions, [id](const Entry& e) { return e.id == id; });
}

void Control::removeTarget(const void* target, ControlEvent events) {
    for (auto& entry : m_actions) {
        if (entry.target == target) {
            // Only the named events are cleared from the target's entries: an entry for
            // touchDown|touchUpInside cleared of touchUpInside keeps touchDown. Entries left with
            // no events are dropped on the next line.
            entry.events = static_cast<ControlEvent>(static_cast<unsigned>(entry.events) &
                                                     ~static_cast<unsigned>(events));
        }
    }
    std::erase_if(m_actions, [](const Entry& e) { return static_cast<unsigned>(e.events) == 0; });
}

void Control::removeAllActions() {
    m_actions.clear();
}

bool Control::hasActions(ControlEvent event) const {
    return std::any_of(m_actions.begin(), m_actions.end(),
                       [event](const Entry& e) { return hasFlag(e.events, event); });
}

void Control::sendActions(ControlEvent events) {
    assertMainThread();
    // An action may remove actions, or drop the last other reference to the control.
    auto self = shared_from_this();
    // The due actions are copied first, so an action that adds or removes entries does not change
    // the vector being walked; an action removed mid-send still runs this once.
    std::vector<Action> due;
    for (const auto& entry : m_actions) {
        if ((static_cast<unsigned>(entry.events) & static_cast<unsigned>(events)) != 0) {
            due.push_back(entry.action);
        }
    }
    for (const auto& action : due) {
        action(*this);
    }
}

void Control::setTintColor(std::optional<Color> color) {
    // Setting the same colour again sends no tint change.
    if (color == m_tintColor) {
        return;
    }
    m_tintColor = color;
    tintColorDidChange(*this);
}

// ---- Touches

std::shared_ptr<View> Control::hitTest(Point point, const Event* event) {
    if (!m_enabled) {
        return nullptr;
    }
    return View::hitTest(point, event);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    // A tap on a control is the control's: the tap recognizers of the views around it stand back.
    if (dynamic_cast<TapGestureRecognizer*>(&recognizer) != nullptr && recognizer.view().get() != this) {
        return false;
    }
    return true;
}

bool Control::touchIsInside(const TouchSet& touches) const {
    if (touches.empty()) {
        return false;
    }
    Point p = touches.front()->locationInView(this);
    // A negative inset grows the bounds: with touchMargin 70, a 100 by 40 control accepts touches
    // anywhere in a 240 by 180 rectangle.
    return bounds().insetBy(-touchMargin, -touchMargin).contains(p);
}

void Control::touchesBegan(const TouchSet&, const Event&) {
    if (!m_enabled) {
        return;
    }
    m_tracking = true;
    m_touchInside = true;
    setHighlighted(true);
    sendActions(ControlEvent::touchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event&) {
    if (!m_tracking) {
        return;
    }
    bool inside = touchIsInside(touches);
    bool wasInside = m_touchInside;
    m_touchInside = inside;
    setHighlighted(inside);
    // For example, a finger leaving the grown bounds sends touchDragOutside|touchDragExit in one
    // call; further moves outside send only touchDragOutside.
    ControlEvent drag = inside ? ControlEvent::touchDragInside : ControlEvent::touchDragOutside;
    if (inside != wasInside) {
        drag = drag | (inside ? ControlEvent::touchDragEnter : ControlEvent::touchDragExit);
    }
    sendActions(drag);
}

void Control::touchesEnded(const TouchSet& touches, const Event&) {
    if (!m_tracking) {
        return;
    }
    bool inside = touchIsInside(touches);
    // Tracking is cleared before the actions run, so an action already sees the touch as ended.
    m_tracking = false;
    m_touchInside = inside;
    setHighlighted(false);
    sendActions(inside ? ControlEvent::touchUpInside : ControlEvent::touchUpOutside);
}

void Control::touchesCancelled(const TouchSet&, const Event&) {
    if (!m_tracking) {
        return;
    }
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    // touchCancel is sent only for a touch the control was tracking.
    sendActions(ControlEvent::touchCancel);
}

}  // namespace platform
