/*
 * Checks that layer animations drive the presentation values from the main run loop's virtual
 * clock while the model values stay as set, and that the easing curves have their expected shapes.
 * Each test makes a layer, adds BasicAnimation objects under string keys, and moves
 * RunLoop::main() forward by exact amounts before it samples presentation(). The tests cover
 * replacement by key, removal, copying on add, autoreverse and repeat counts, begin time and fill
 * mode, and several key paths. didStop callbacks write into locals captured by reference, so the
 * order of stops and their finished flags can be compared once the run loop delivers them.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TimingFunction.h"

using platform::BasicAnimation;
using platform::Color;
using platform::FillMode;
using platform::Layer;
using platform::Point;
using platform::RunLoop;
using platform::TimingFunction;

namespace {

std::shared_ptr<BasicAnimation> opacityAnimation(double from, double to, double duration) {
    auto animation = BasicAnimation::create("opacity");
    animation->setFromValue(from);
    animation->setToValue(to);
    animation->setDuration(duration);
    return animation;
}

// Reads the scale as the length of the transform's first column (a, b), so a pure scale s gives
// hypot(s, 0) = s.
double scaleOf(const Layer& layer) {
    auto t = layer.presentation().transform;
    return std::hypot(t.a, t.b);
}

}  // namespace

TEST(LayerAnimation, PresentationFollowsTheClockAndTheModelStays) {
    auto layer = Layer::create();
    layer->addAnimation(opacityAnimation(0, 1, 2), "fade");
    EXPECT_DOUBLE_EQ(layer->presentation().opacity, 0);
    // 0.5 s of a 2 s run is progress 0.25, which maps to opacity 0.25 on the 0 to 1 range.
    RunLoop::main().advance(0.5);
    EXPECT_NEAR(layer->presentation().opacity, 0.25, 1e-9);
    // The run loop clock adds up, so this is now 1.5 s of 2 s and the opacity is 0.75.
    RunLoop::main().advance(1.0);
    EXPECT_NEAR(layer->presentation().opacity, 0.75, 1e-9);
    EXPECT_DOUBLE_EQ(layer->opacity(), 1);  // the model never changed
    // The extra microsecond moves the clock past the 2 s end instead of landing on it, so
    // completion fires and the animation is removed.
    RunLoop::main().advance(0.5 + 1e-6);
    EXPECT_TRUE(layer->animationKeys().empty());  // removed on completion
    // With no animation left, the presentation falls back to the model opacity of 1.
    EXPECT_DOUBLE_EQ(layer->presentation().opacity, 1);
}

TEST(LayerAnimation, SameKeyReplacesAndStopsTheOldOneUnfinished) {
    auto layer = Layer::create();
    std::vector<std::pair<int, bool>> stops;
    auto first = opacityAnimation(0, 1, 1);
    first->setDidStop([&](bool finished) { stops.emplace_back(1, finished); });
    auto second = opacityAnimation(1, 0.5, 1);
    second->setDidStop([&](bool finished) { stops.emplace_back(2, finished); });

    layer->addAnimation(first, "pulse");
    RunLoop::main().advance(0.5);
    layer->addAnimation(second, "pulse");
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string> { "pulse" });
    // The second animation runs 1 to 0.5 and its clock starts at this add, not at the first one's
    // start, so it shows its from value of 1.
    EXPECT_DOUBLE_EQ(layer->presentation().opacity, 1);  // the second starts now, from its own start
    EXPECT_TRUE(stops.empty());                          // stops are reported later, not inside the call
    // Draining the run loop delivers the queued stop of the replaced animation, with finished set
    // to false.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(stops, (std::vector<std::pair<int, bool>> { { 1, false } }));
    // The second animation was added at 0.5 s and lasts 1 s, so crossing its end reports a
    // finished stop.
    RunLoop::main().advance(1.0 + 1e-6);
    EXPECT_EQ(stops, (std::vector<std::pair<int, bool>> { { 1, false }, { 2, true } }));
}

TEST(LayerAnimation, RemovedByKeyOrAllStopUnfinished) {
    auto layer = Layer::create();
    int unfinished = 0;
    for (const char* key : { "a", "b", "c" }) {
        auto animation = opacityAnimation(0, 1, 10);
        // The counter grows only for stops reported as unfinished.
        animation->setDidStop([&](bool finished) { unfinished += finished ? 0 : 1; });
        layer->addAnimation(animation, key);
    }
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string> { "a", "b", "c" }));
    layer->removeAnimationForKey("b");
    // Removing a key that is not present changes nothing and does not throw.
    layer->removeAnimationForKey("missing");
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ(layer->animationForKey("b"), nullptr);
    ASSERT_NE(layer->animationForKey("a"), nullptr);
    EXPECT_EQ(layer->animationForKey("a")->keyPath(), "opacity");
    layer->removeAllAnimations();
    EXPECT_TRUE(layer->animationKeys().empty());
    // Moving past the 10 s duration also runs the queued stop reports of all three removed
    // animations.
    RunLoop::main().advance(20);
    EXPECT_EQ(unfinished, 3);  // and none reported finished afterwards
}

TEST(LayerAnimation, AddedAnimationIsACopy) {
    auto layer = Layer::create();
    auto animation = opacityAnimation(0, 1, 1);
    layer->addAnimation(animation, "fade");
    // These changes go to the caller's object only. If the layer shared it, the target 0 over 100
    // s would give about 0 at 0.5 s instead of 0.5.
    animation->setToValue(0.0);
    animation->setDuration(100);
    RunLoop::main().advance(0.5);
    EXPECT_NEAR(layer->presentation().opacity, 0.5, 1e-9);
    // The layer stores a different object from the one passed to addAnimation.
    EXPECT_NE(layer->animationForKey("fade").get(), animation.get());
}

TEST(LayerAnimation, AutoreverseAndRepeatCountUnderVirtualTime) {
    // The stop window's pulse: scale 1.0 to 0.8 in 0.5 s and back, here repeated twice (2 s in all).
    auto layer = Layer::create();
    auto pulse = BasicAnimation::create("transform.scale");
    pulse->setFromValue(1.0);
    pulse->setToValue(0.8);
    pulse->setDuration(0.5);
    pulse->setAutoreverses(true);
    pulse->setRepeatCount(2);
    bool finished = false;
    pulse->setDidStop([&](bool f) { finished = f; });
    layer->addAnimation(pulse, "pulse");

    // One expected scale, taken at a given number of seconds from the start.
    struct Sample {
        double at;  // seconds since the start
        double scale;
    };
    // One cycle is 0.5 s forward (1.0 to 0.8) plus 0.5 s back, so each cycle lasts 1 s and two
    // repeats last 2 s. The midpoints 0.25 s and 0.75 s both read 0.9.
    const Sample samples[] = { { 0.0, 1.0 }, { 0.25, 0.9 }, { 0.5, 0.8 }, { 0.75, 0.9 },
                               { 1.0, 1.0 }, { 1.25, 0.9 }, { 1.5, 0.8 }, { 1.75, 0.9 } };
    double elapsed = 0;
    for (const auto& sample : samples) {
        // advance takes a delta, so only the time since the last sample is added.
        RunLoop::main().advance(sample.at - elapsed);
        elapsed = sample.at;
        EXPECT_NEAR(scaleOf(*layer), sample.scale, 1e-9) << "at " << sample.at;
    }
    EXPECT_FALSE(finished);
    // Crossing the 2 s total finishes the animation, and the scale returns to the model's 1.0.
    RunLoop::main().advance(2.0 - elapsed + 1e-6);
    EXPECT_TRUE(finished);
    EXPECT_DOUBLE_EQ(scaleOf(*layer), 1.0);
    EXPECT_TRUE(layer->animationKeys().empty());
}

TEST(LayerAnimation, EndlessRepeatRunsUntilRemoved) {
    // The loop runs the same checks with HUGE_VALF and with FLT_MAX as the repeat count, and both
    // must behave as endless.
    for (float forever : { HUGE_VALF, FLT_MAX }) {
        auto layer = Layer::create();
        auto pulse = opacityAnimation(1, 0, 1);
        pulse->setAutoreverses(true);
        pulse->setRepeatCount(forever);
        int stops = 0;
        pulse->setDidStop([&](bool) { ++stops; });
        layer->addAnimation(pulse, "pulse");
        // A cycle with autoreverse lasts 2 s, so 1000 s is 500 whole cycles. The extra 0.5 s is
        // halfway through the forward half, from 1 to 0, which gives 0.5.
        RunLoop::main().advance(1000.5);
        EXPECT_NEAR(layer->presentation().opacity, 0.5, 1e-9);
        EXPECT_TRUE(layer->hasRunningAnimations());
        layer->removeAnimationForKey("pulse");
        // The stop caused by the removal is delivered through the run loop and must arrive exactly
        // once.
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(stops, 1);
        EXPECT_DOUBLE_EQ(layer->presentation().opacity, 1);
    }
}

TEST(LayerAnimation, BeginTimeFillModeAndKeptAfterCompletion) {
    auto layer = Layer::create();
    auto later = opacityAnimation(0.2, 0.6, 1);
    // Begins one second after the current run loop time.
    later->setBeginTime(RunLoop::main().now() + 1);
    // `both` shows the from value before the begin time and the to value after the end.
    later->setFillMode(FillMode::both);
    later->setRemovedOnCompletion(false);
    layer->addAnimation(later, "later");
    EXPECT_DOUBLE_EQ(layer->presentation().opacity, 0.2);  // filled backwards before it begins
    // 1.5 s is 0.5 s into the 1 s run: 0.2 + 0.5 × (0.6 − 0.2) = 0.4.
    RunLoop::main().advance(1.5);
    EXPECT_NEAR(layer->presentation().opacity, 0.4, 1e-9);
    RunLoop::main().advance(5);
    EXPECT_DOUBLE_EQ(layer->presentation().opacity, 0.6);  // filled forwards, still on the layer
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string> { "later" });
    // The animation stays on the layer but no longer counts as running.
    EXPECT_FALSE(layer->hasRunningAnimations());
}

TEST(LayerAnimation, KeyPathsOfEachKind) {
    auto layer = Layer::create();
    layer->setPosition({ 10, 10 });
    layer->setBounds({ 0, 0, 10, 10 });
    auto move = BasicAnimation::create("position");
    move->setFromValue(Point { 0, 0 });
    move->setToValue(Point { 100, 50 });
    move->setDuration(1);
    auto grow = BasicAnimation::create("bounds");
    grow->setToValue(platform::Rect { 0, 0, 30, 50 });  // from the model value
    grow->setDuration(1);
    auto tint = BasicAnimation::create("backgroundColor");
    tint->setFromValue(Color::redColor());
    tint->setToValue(Color::blueColor());
    tint->setDuration(1);
    layer->addAnimation(move, "move");
    layer->addAnimation(grow, "grow");
    layer->addAnimation(tint, "tint");
    // Halfway through each animation: the position (0,0)→(100,50) gives (50,25), the bounds
    // 10×10→30×50 give 20×30, and red→blue gives 0.5 in each channel.
    RunLoop::main().advance(0.5);
    auto shown = layer->presentation();
    EXPECT_NEAR(shown.position.x, 50, 1e-9);
    EXPECT_NEAR(shown.position.y, 25, 1e-9);
    EXPECT_NEAR(shown.bounds.width(), 20, 1e-9);
    EXPECT_NEAR(shown.bounds.height(), 30, 1e-9);
    ASSERT_TRUE(shown.backgroundColor);
    EXPECT_NEAR(shown.backgroundColor->red, 0.5, 1e-9);
    EXPECT_NEAR(shown.backgroundColor->blue, 0.5, 1e-9);
    // Only the presentation carries the colour. The model's background colour was never set, so it
    // stays empty.
    EXPECT_EQ(layer->model().backgroundColor, std::nullopt);
}

TEST(TimingFunction, CurvesHaveTheirShape) {
    EXPECT_DOUBLE_EQ(TimingFunction::linear().evaluate(0.3), 0.3);
    // Every easing curve must start at 0 and end at 1.
    for (auto f : { TimingFunction::easeIn(), TimingFunction::easeOut(), TimingFunction::easeInEaseOut() }) {
        EXPECT_NEAR(f.evaluate(0), 0, 1e-6);
        EXPECT_NEAR(f.evaluate(1), 1, 1e-6);
    }
    // easeIn stays below the diagonal early and easeOut stays above it. easeInEaseOut passes
    // through 0.5 at the midpoint and stays below the diagonal at 0.2.
    EXPECT_LT(TimingFunction::easeIn().evaluate(0.3), 0.3);
    EXPECT_GT(TimingFunction::easeOut().evaluate(0.3), 0.3);
    EXPECT_NEAR(TimingFunction::easeInEaseOut().evaluate(0.5), 0.5, 1e-6);
    EXPECT_LT(TimingFunction::easeInEaseOut().evaluate(0.2), 0.2);
}
