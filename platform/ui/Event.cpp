/*
 * Makes touch and motion events stamped with the main run loop's current time, and picks out an
 * event's touches that belong to one view.
 */
#include "platform/ui/Event.h"

#include "platform/ui/Touch.h"

namespace platform {

Event Event::touches(TouchSet touches) {
    Event event;
    event.m_type = EventType::touches;
    event.m_touches = std::move(touches);
    event.m_timestamp = RunLoop::main().now();
    return event;
}

Event Event::motion(EventSubtype subtype, MotionPhase phase) {
    Event event;
    event.m_type = EventType::motion;
    event.m_subtype = subtype;
    event.m_motionPhase = phase;
    event.m_timestamp = RunLoop::main().now();
    return event;
}

TouchSet Event::touchesForView(const View* view) const {
    TouchSet found;
    for (const auto& touch : m_touches) {
        // The match is on the very view object, so a touch that landed on a subview is not
        // returned for its superview.
        if (touch->view().get() == view) {
            found.push_back(touch);
        }
    }
    return found;
}

}  // namespace platform
