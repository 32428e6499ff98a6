/*
 * Works out when and how far an animation shows its change. The active time comes from the pass
 * duration, autoreversal and repeat count. A clock time maps to a fraction of one pass, passed
 * through the timing function, and valueAt blends the from and to values, either of which falls
 * back to the layer's model value.
 */
#include "platform/ui/BasicAnimation.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

// Animations that would end further away than this are treated as endless: their end is never
// scheduled (a repeat count of FLT_MAX is the usual way of saying "until removed").
constexpr TimeInterval kEndlessBeyond = 1e9;

}  // namespace

std::shared_ptr<BasicAnimation> BasicAnimation::create(std::string keyPath) {
    return std::shared_ptr<BasicAnimation>(new BasicAnimation(std::move(keyPath)));
}

std::shared_ptr<BasicAnimation> BasicAnimation::copy() const {
    return std::shared_ptr<BasicAnimation>(new BasicAnimation(*this));
}

TimeInterval BasicAnimation::effectiveDuration() const {
    return m_duration > 0 ? m_duration : 0.25;
}

TimeInterval BasicAnimation::activeDuration() const {
    // Example: duration 0.5, autoreversing, repeat count 2.5 gives a one-second cycle and 2.5
    // active seconds; a count of 0 or below counts as once.
    TimeInterval pass = effectiveDuration() * (m_autoreverses ? 2 : 1);
    double count = m_repeatCount > 0 ? static_cast<double>(m_repeatCount) : 1.0;
    // An infinite count returns infinity at once, which isEndless then reports as endless.
    if (std::isinf(count)) {
        return std::numeric_limits<TimeInterval>::infinity();
    }
    return pass * count;
}

bool BasicAnimation::isEndless() const {
    return activeDuration() > kEndlessBeyond;
}

std::optional<double> BasicAnimation::progressAt(TimeInterval time) const {
    TimeInterval local = time - m_beginTime;
    TimeInterval active = activeDuration();
    bool fillsBackwards = m_fillMode == FillMode::backwards || m_fillMode == FillMode::both;
    bool fillsForwards = m_fillMode == FillMode::forwards || m_fillMode == FillMode::both;
    if (local < 0) {
        if (!fillsBackwards) {
            return std::nullopt;
        }
        return m_timingFunction.evaluate(0);
    }
    if (local >= active && !fillsForwards) {
        return std::nullopt;
    }
    // Clamped so a forwards fill holds the value of the very end.
    local = std::min(local, active);
    TimeInterval pass = effectiveDuration();
    TimeInterval cycle = pass * (m_autoreverses ? 2 : 1);
    TimeInterval inCycle = std::fmod(local, cycle);
    // Example: duration 1, autoreversing, once, forwards fill: at local time 2 fmod gives 0 and
    // this makes inCycle 2, so the fraction is 0, the start value reached on the way back; at 1.5
    // the fraction is 0.5.
    if (inCycle == 0 && local > 0 && local >= active) {
        inCycle = cycle;  // the very end of the last cycle, not the start of another
    }
    double fraction = inCycle <= pass ? inCycle / pass : (cycle - inCycle) / pass;
    return m_timingFunction.evaluate(fraction);
}

std::optional<AnimationValue> BasicAnimation::valueAt(TimeInterval time,
                                                      const AnimationValue& modelValue) const {
    auto progress = progressAt(time);
    if (!progress) {
        return std::nullopt;
    }
    const AnimationValue& from = m_fromValue ? *m_fromValue : modelValue;
    const AnimationValue& to = m_toValue ? *m_toValue : modelValue;
    return interpolate(from, to, *progress);
}

}  // namespace platform
