#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AnimationValue.h"
#include "platform/ui/TimingFunction.h"

namespace platform {

// What an animation shows outside its active time: nothing (removed), its first value before it
// begins (backwards), its last value after it ends (forwards), or both.
enum class FillMode { removed, forwards, backwards, both };

// An animation of one layer property from one value to another (Layer::addAnimation).
//
// Key paths: "opacity" (number), "position" (point), "bounds" (rectangle), "backgroundColor"
// (colour), "transform" (transform) and "transform.scale" (number: the uniform scale, keeping the
// rotation and translation). A missing from or to value stands for the layer's model value.
//
// Times are seconds on the main run loop's clock. A begin time of 0 means "when added". The
// animation runs `duration` seconds (0: the default of 0.25), then again backwards when it
// autoreverses, `repeatCount` times in all (0: once; fractions allowed; HUGE_VALF: until removed).
class BasicAnimation {
public:
    static std::shared_ptr<BasicAnimation> create(std::string keyPath);

    const std::string& keyPath() const { return m_keyPath; }
    const std::optional<AnimationValue>& fromValue() const { return m_fromValue; }
    void setFromValue(const std::optional<AnimationValue>& value) { m_fromValue = value; }
    const std::optional<AnimationValue>& toValue() const { return m_toValue; }
    void setToValue(const std::optional<AnimationValue>& value) { m_toValue = value; }

    TimeInterval duration() const { return m_duration; }
    void setDuration(TimeInterval duration) { m_duration = duration; }
    TimeInterval beginTime() const { return m_beginTime; }
    void setBeginTime(TimeInterval time) { m_beginTime = time; }
    const TimingFunction& timingFunction() const { return m_timingFunction; }
    void setTimingFunction(TimingFunction function) { m_timingFunction = function; }
    bool autoreverses() const { return m_autoreverses; }
    void setAutoreverses(bool on) { m_autoreverses = on; }
    float repeatCount() const { return m_repeatCount; }
    void setRepeatCount(float count) { m_repeatCount = count; }
    bool isRemovedOnCompletion() const { return m_removedOnCompletion; }
    void setRemovedOnCompletion(bool on) { m_removedOnCompletion = on; }
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode) { m_fillMode = mode; }

    // Called on the main run loop when the animation stops: finished is true when it ran its whole
    // time, false when it was removed or replaced first.
    void setDidStop(std::function<void(bool finished)> handler) { m_didStop = std::move(handler); }
    const std::function<void(bool finished)>& didStop() const { return m_didStop; }

    // The duration actually used for one pass (the default when none was set).
    TimeInterval effectiveDuration() const;
    // How long the animation is active, reversals and repeats included; infinity for an endless one.
    TimeInterval activeDuration() const;
    // Whether the animation runs until it is removed.
    bool isEndless() const;
    // The fraction of the change (after timing) shown at `time`, or none when the animation shows
    // nothing then (before it begins or after it ends, unless it fills).
    std::optional<double> progressAt(TimeInterval time) const;
    // The value shown at `time` for a layer whose model value is `modelValue`.
    std::optional<AnimationValue> valueAt(TimeInterval time, const AnimationValue& modelValue) const;

    // A copy (the layer keeps its own copy of what is added to it).
    std::shared_ptr<BasicAnimation> copy() const;

private:
    explicit BasicAnimation(std::string keyPath) : m_keyPath(std::move(keyPath)) {}
    BasicAnimation(const BasicAnimation&) = default;

    std::string m_keyPath;
    std::optional<AnimationValue> m_fromValue;
    std::optional<AnimationValue> m_toValue;
    TimeInterval m_duration { 0 };
    TimeInterval m_beginTime { 0 };
    TimingFunction m_timingFunction { TimingFunction::linear() };
    bool m_autoreverses { false };
    float m_repeatCount { 0 };
    bool m_removedOnCompletion { true };
    FillMode m_fillMode { FillMode::removed };
    std::function<void(bool finished)> m_didStop;
};

}  // namespace platform
