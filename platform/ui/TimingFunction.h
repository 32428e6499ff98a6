#pragma once

#include "platform/graphics/Geometry.h"

namespace platform {

// The pace of an animation: a cubic Bézier curve from (0, 0) to (1, 1) that maps the fraction of
// time elapsed to the fraction of the change made.
class TimingFunction {
public:
    static TimingFunction linear() { return { 0, 0, 1, 1 }; }
    static TimingFunction easeIn() { return { 0.42, 0, 1, 1 }; }
    static TimingFunction easeOut() { return { 0, 0, 0.58, 1 }; }
    static TimingFunction easeInEaseOut() { return { 0.42, 0, 0.58, 1 }; }
    // The curve of view animations when none is asked for (ease in, ease out).
    static TimingFunction viewDefault() { return easeInEaseOut(); }
    static TimingFunction controlPoints(Float x1, Float y1, Float x2, Float y2) { return { x1, y1, x2, y2 }; }

    // The fraction of the change made at `time` (0 to 1; clamped).
    Float evaluate(Float time) const;

    bool operator==(const TimingFunction&) const = default;

private:
    TimingFunction(Float x1, Float y1, Float x2, Float y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}

    Float m_x1 { 0 };
    Float m_y1 { 0 };
    Float m_x2 { 1 };
    Float m_y2 { 1 };
};

}  // namespace platform
