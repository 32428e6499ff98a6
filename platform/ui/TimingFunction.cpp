#include "platform/ui/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// One coordinate of a cubic Bézier from 0 to 1 with control values p1 and p2, at parameter t.
Float bezier(Float t, Float p1, Float p2) {
    Float u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

Float bezierSlope(Float t, Float p1, Float p2) {
    Float u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

}  // namespace

Float TimingFunction::evaluate(Float time) const {
    Float x = std::clamp(time, Float { 0 }, Float { 1 });
    if (m_x1 == m_y1 && m_x2 == m_y2) {
        return x;  // linear
    }
    // Find the curve parameter whose x is `x`: Newton steps, then bisection if they stray.
    Float t = x;
    for (int i = 0; i < 8; ++i) {
        Float error = bezier(t, m_x1, m_x2) - x;
        if (std::abs(error) < 1e-7) {
            return bezier(t, m_y1, m_y2);
        }
        Float slope = bezierSlope(t, m_x1, m_x2);
        if (std::abs(slope) < 1e-6) {
            break;
        }
        t -= error / slope;
        if (t < 0 || t > 1) {
            break;
        }
    }
    Float low = 0;
    Float high = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        Float value = bezier(t, m_x1, m_x2);
        if (std::abs(value - x) < 1e-7) {
            break;
        }
        if (value < x) {
            low = t;
        } else {
            high = t;
        }
        t = (low + high) / 2;
    }
    return bezier(t, m_y1, m_y2);
}

}  // namespace platform
