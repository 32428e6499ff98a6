#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {

class Touch;
class View;

using TouchSet = std::vector<std::shared_ptr<Touch>>;

enum class EventType { touches, motion };

// What kind of motion a motion event reports (the shake is the only one the device produces).
enum class EventSubtype { none = 0, motionShake = 1 };

// Where a motion event stands: a shake begins, then ends (or is cancelled).
enum class MotionPhase { began, ended, cancelled };

// One event that the application delivers: a set of touches, or a motion of the device.
class Event {
public:
    static Event touches(TouchSet touches);
    static Event motion(EventSubtype subtype, MotionPhase phase);

    EventType type() const { return m_type; }
    EventSubtype subtype() const { return m_subtype; }
    MotionPhase motionPhase() const { return m_motionPhase; }
    TimeInterval timestamp() const { return m_timestamp; }

    const TouchSet& allTouches() const { return m_touches; }
    // The touches whose view is `view`.
    TouchSet touchesForView(const View* view) const;

private:
    Event() = default;

    EventType m_type { EventType::touches };
    EventSubtype m_subtype { EventSubtype::none };
    MotionPhase m_motionPhase { MotionPhase::began };
    TimeInterval m_timestamp { 0 };
    TouchSet m_touches;
};

}  // namespace platform
