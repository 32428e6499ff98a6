/*
 * Checks block-based view animation. Changes made inside View::animate update the model values at
 * once, while the layer's presentation values move only as RunLoop::main() is advanced by hand.
 * Each test builds a Shown fixture, calls animate, advances the main run loop by chosen intervals,
 * and reads presentation() to check the interpolated values. It also checks when the completion
 * runs and with which flag. In every case the completion is observed only after a run-loop advance
 * or runUntilIdle, not during the animate call.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using platform::AffineTransform;
using platform::Color;
using platform::Point;
using platform::Rect;
using platform::RunLoop;
using platform::View;
using platform::ViewAnimationOptions;
using platform::Window;

namespace {

// Puts a 100 x 100 view into a window that is made key and visible, so animations run on a view
// that is in a window. The member initialisers run before the constructor body, so both objects
// exist when addSubview is called.
struct Shown {
    std::shared_ptr<Window> window = Window::create();
    std::shared_ptr<View> view = View::create({ 0, 0, 100, 100 });
    Shown() {
        window->addSubview(view);
        window->makeKeyAndVisible();
    }
};

}  // namespace

TEST(ViewAnimation, ModelChangesAtOncePresentationMovesAndCompletionFinishes) {
    Shown s;
    std::optional<bool> finished;
    View::animate(
        1.0, 0, ViewAnimationOptions::curveLinear,
        [&] {
            s.view->setAlpha(0);
            s.view->setCenter({ 150, 50 });
            s.view->setBackgroundColor(Color::redColor());
            s.view->setTransform(AffineTransform::scale(2, 2));
        },
        [&](bool f) { finished = f; });
    EXPECT_DOUBLE_EQ(s.view->alpha(), 0);
    EXPECT_EQ(s.view->center(), (Point { 150, 50 }));
    // Right after animate, the presentation still shows the old opacity of 1, even though the
    // model already reads 0.
    EXPECT_DOUBLE_EQ(s.view->layer()->presentation().opacity, 1);

    // A quarter of a linear one-second animation: alpha 1 → 0 shows 0.75, centre x 50 → 150 shows
    // 75, scale 1 → 2 shows 1.25, and the red background fades in from none to alpha 0.25.
    RunLoop::main().advance(0.25);
    auto shown = s.view->layer()->presentation();
    EXPECT_NEAR(shown.opacity, 0.75, 1e-9);
    EXPECT_NEAR(shown.position.x, 75, 1e-9);
    ASSERT_TRUE(shown.backgroundColor);
    EXPECT_NEAR(shown.backgroundColor->red, 1, 1e-9);  // from no background: red fading in
    EXPECT_NEAR(shown.backgroundColor->alpha, 0.25, 1e-9);
    EXPECT_NEAR(shown.transform.a, 1.25, 1e-9);
    EXPECT_FALSE(finished.has_value());

    // The extra 1e-6 steps just past the end, so the completion runs with true, the animations are
    // removed and the presentation settles on the model value.
    RunLoop::main().advance(0.75 + 1e-6);
    EXPECT_EQ(finished, true);
    EXPECT_TRUE(s.view->layer()->animationKeys().empty());
    EXPECT_DOUBLE_EQ(s.view->layer()->presentation().opacity, 0);
}

TEST(ViewAnimation, DelayHoldsTheOldValueAndDefaultCurveEases) {
    Shown s;
    std::optional<bool> finished;
    View::animate(
        1.0, 0.5, ViewAnimationOptions::none,
        [&] {
            s.view->setFrame({ 0, 0, 200, 100 });
        },
        [&](bool f) { finished = f; });
    // 0.4 s is still inside the 0.5 s delay, so the presentation holds the old 100-wide frame.
    RunLoop::main().advance(0.4);
    EXPECT_EQ(s.view->layer()->presentation().frame(), (Rect { 0, 0, 100, 100 }));
    RunLoop::main().advance(0.35);  // a quarter of the way in time, less in distance (ease in-out)
    double width = s.view->layer()->presentation().bounds.width();
    EXPECT_GT(width, 100);
    EXPECT_LT(width, 125);
    // The total elapsed time is now 1.49 s, just short of delay plus duration (1.5 s); the next
    // 0.02 s crosses it.
    RunLoop::main().advance(0.74);
    EXPECT_FALSE(finished.has_value());
    RunLoop::main().advance(0.02);
    EXPECT_EQ(finished, true);
}

TEST(ViewAnimation, ReplacedByALaterAnimationOfTheSamePropertyFinishesFalse) {
    Shown s;
    std::vector<std::pair<int, bool>> completions;
    View::animate(
        1.0, [&] { s.view->setAlpha(0); }, [&](bool f) { completions.emplace_back(1, f); });
    // Halfway through, the presentation opacity is 0.5, and the second animation of the same
    // property starts from there.
    RunLoop::main().advance(0.5);
    View::animate(
        1.0, [&] { s.view->setAlpha(1); }, [&](bool f) { completions.emplace_back(2, f); });
    // The second starts from what is shown, not from the model.
    EXPECT_NEAR(s.view->layer()->presentation().opacity, 0.5, 1e-9);
    // Only the replaced first animation has completed by now, and with false; the second is still
    // running.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(completions, (std::vector<std::pair<int, bool>> { { 1, false } }));
    RunLoop::main().advance(1.0 + 1e-6);
    EXPECT_EQ(completions, (std::vector<std::pair<int, bool>> { { 1, false }, { 2, true } }));

    // Another property leaves a running animation alone.
    completions.clear();
    // Alpha and centre are separate properties, so both animations run to the end and both
    // complete with true, in the order they were started.
    View::animate(
        1.0, [&] { s.view->setAlpha(0.5); }, [&](bool f) { completions.emplace_back(3, f); });
    View::animate(
        1.0,
        [&] {
            s.view->setCenter({ 1, 1 });
        },
        [&](bool f) { completions.emplace_back(4, f); });
    RunLoop::main().advance(1.0 + 1e-6);
    EXPECT_EQ(completions, (std::vector<std::pair<int, bool>> { { 3, true }, { 4, true } }));
}

// Removing an ancestor from the window ends the child's running animation. The completion gets
// false, the animation keys are cleared, and the presentation jumps to the model value 0.5.
TEST(ViewAnimation, LeavingTheWindowFinishesFalse) {
    Shown s;
    auto child = View::create({ 0, 0, 10, 10 });
    s.view->addSubview(child);
    std::optional<bool> finished;
    View::animate(
        1.0, [&] { child->setAlpha(0.5); }, [&](bool f) { finished = f; });
    RunLoop::main().advance(0.2);
    s.view->removeFromSuperview();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(finished, false);
    EXPECT_TRUE(child->layer()->animationKeys().empty());
    EXPECT_DOUBLE_EQ(child->layer()->presentation().opacity, 0.5);
}

// Neither a zero duration nor an unchanged value adds an animation key. Even so, both completions
// wait for the run loop and then arrive with true, in call order.
TEST(ViewAnimation, ZeroDurationOrNoChangeStillCompletesLater) {
    Shown s;
    std::vector<bool> completions;
    View::animate(
        0, [&] { s.view->setAlpha(0.3); }, [&](bool f) { completions.push_back(f); });
    View::animate(
        1.0, [&] { s.view->setAlpha(0.3); }, [&](bool f) { completions.push_back(f); });  // no change
    EXPECT_TRUE(completions.empty());
    EXPECT_TRUE(s.view->layer()->animationKeys().empty());
    EXPECT_DOUBLE_EQ(s.view->layer()->presentation().opacity, 0.3);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(completions, (std::vector<bool> { true, true }));
}

// While its centre animates, the view is skipped by hit testing, so the point falls through to the
// window. Once the animation ends, the view spans 10 to 110 around the centre (60, 60), so it
// contains (50, 50).
TEST(ViewAnimation, AnimatedViewTakesNoTouchesUnlessAllowed) {
    Shown s;
    View::animate(1.0, [&] { s.view->setCenter({ 60, 60 }); });
    EXPECT_EQ(s.window->hitTest({ 50, 50 }, nullptr), s.window);
    RunLoop::main().advance(1.0 + 1e-6);
    EXPECT_EQ(s.window->hitTest({ 50, 50 }, nullptr), s.view);

    // With allowUserInteraction, the view can be hit at once, during the animation.
    View::animate(1.0, 0, ViewAnimationOptions::allowUserInteraction, [&] { s.view->setCenter({ 50, 50 }); });
    EXPECT_EQ(s.window->hitTest({ 50, 50 }, nullptr), s.view);
}

// Each nested animate keeps its own duration. At 0.5 s, the 2 s outer fade shows 0.75 and the 1 s
// inner fade shows 0.5.
TEST(ViewAnimation, NestedBlocksKeepTheirOwnTiming) {
    Shown s;
    auto other = View::create({ 0, 0, 10, 10 });
    s.window->addSubview(other);
    View::animate(2.0, 0, ViewAnimationOptions::curveLinear, [&] {
        s.view->setAlpha(0);
        View::animate(1.0, 0, ViewAnimationOptions::curveLinear, [&] { other->setAlpha(0); });
    });
    RunLoop::main().advance(0.5);
    EXPECT_NEAR(s.view->layer()->presentation().opacity, 0.75, 1e-9);
    EXPECT_NEAR(other->layer()->presentation().opacity, 0.5, 1e-9);
}
