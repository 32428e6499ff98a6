/*
 * Tests the floating pair of stop and pen buttons shown while recording. The fixture shows a root
 * window on the 390 x 844 iPhone profile and adds the overlay window as a subview of it. show and
 * hide are queued on the main run loop. show grows the window in and then puts a single repeating
 * pulse on its layer under pulseAnimationUniqueIdentifier. hide removes that pulse, leaves the
 * window hidden and calls its completion on the main thread. The buttons call onStopClick and
 * onPencilClick when these are set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/QuorvelStopVideoRecordingWindow.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "tests/bugreporter/QuorvelScreenFixture.h"

using platform::Rect;
using quorvel::QuorvelStopVideoRecordingWindow;

namespace {

class QuorvelStopVideoRecordingWindowTest : public quorvel_test::QuorvelScreenFixture {
protected:
    void SetUp() override {
        QuorvelScreenFixture::SetUp();
        showRoot();
        stop = QuorvelStopVideoRecordingWindow::create();
        // The overlay must be in the shown window for show to make it key and visible.
        window->addSubview(stop->overlayWindow);
    }

    // The overlay's layer, where the tests read the pulse animation and the current scale.
    std::shared_ptr<platform::Layer> overlayLayer() const { return stop->overlayWindow->layer(); }

    std::shared_ptr<QuorvelStopVideoRecordingWindow> stop;
};

TEST_F(QuorvelStopVideoRecordingWindowTest, LaysOutTwoRoundButtonsNearTheBottomRightOfThe390By844Screen) {
    // 250 = 390 − 130 − 10 leaves a 10-point right margin, and the window's bottom edge sits 115
    // points above the screen's.
    EXPECT_EQ(stop->overlayWindow->frame(), (Rect { 250, 669, 130, 60 }));
    EXPECT_TRUE(stop->overlayWindow->isHidden());
    EXPECT_EQ(stop->stopButton->frame(), (Rect { 0, 0, 60, 60 }));
    // The pen button follows the 60-point stop button after a 10-point gap, filling the 130-point
    // width.
    EXPECT_EQ(stop->pencilButton->frame(), (Rect { 70, 0, 60, 60 }));
    EXPECT_EQ(stop->stopButton->titleForState(platform::ControlState::normal), "Stop");
    EXPECT_EQ(stop->pencilButton->titleForState(platform::ControlState::normal), "Pen");
    // A radius of half the 60-point side makes each button round.
    EXPECT_DOUBLE_EQ(stop->stopButton->layer()->cornerRadius(), 30);
    EXPECT_DOUBLE_EQ(stop->pencilButton->layer()->cornerRadius(), 30);
    EXPECT_EQ(stop->stopButton->backgroundColor(), platform::Color::redColor());
    // The pen's colour is fixed: a host's theme colour does not reach it.
    quorvel::QuorvelSDK::setThemeColor(platform::Color::rgba(0.1, 0.2, 0.3, 1));
    auto other = QuorvelStopVideoRecordingWindow::create();
    EXPECT_EQ(other->pencilButton->backgroundColor(), QuorvelStopVideoRecordingWindow::pencilColor);
    // Puts the theme back so the colour does not carry into later tests.
    quorvel::QuorvelSDK::resetConfigurationForTesting();
}

TEST_F(QuorvelStopVideoRecordingWindowTest, ShowGrowsInThenPulsesOnceUnderItsKeyHowEverOftenItIsShown) {
    stop->show();
    // Queued: nothing happens within the call.
    EXPECT_TRUE(stop->overlayWindow->isHidden());
    // Runs the queued show.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(stop->overlayWindow->isHidden());
    EXPECT_TRUE(stop->overlayWindow->isKeyWindow());
    // Part way through the entrance it is smaller than full size.
    platform::RunLoop::main().advance(0.05);
    // The x scale of the layer's presentation, partway through the grow-in.
    EXPECT_LT(overlayLayer()->presentation().transform.a, 1.0);
    // No pulse is added during the entrance.
    EXPECT_EQ(overlayLayer()->animationForKey(stop->pulseAnimationUniqueIdentifier), nullptr);

    // Showing a second time must not add a second pulse.
    stop->show();
    settle(0.5);
    const auto keys = overlayLayer()->animationKeys();
    ASSERT_EQ(std::count(keys.begin(), keys.end(), stop->pulseAnimationUniqueIdentifier), 1);
    auto pulse = overlayLayer()->animationForKey(stop->pulseAnimationUniqueIdentifier);
    EXPECT_EQ(pulse->keyPath(), "transform.scale");
    EXPECT_DOUBLE_EQ(pulse->duration(), 0.5);
    EXPECT_TRUE(pulse->autoreverses());
    // A repeat count of the largest float makes the pulse repeat for as long as it stays on the
    // layer.
    EXPECT_EQ(pulse->repeatCount(), std::numeric_limits<float>::max());
    // Still pulsing long after: between full size and 80 per cent.
    settle(1000.25);
    const double scale = overlayLayer()->presentation().transform.a;
    EXPECT_LT(scale, 1.0);
    EXPECT_GE(scale, 0.8 - 1e-9);
}

TEST_F(QuorvelStopVideoRecordingWindowTest, HideRemovesThePulseEndsHiddenAndThenRunsItsCompletion) {
    stop->show();
    settle(1);
    bool done = false;
    // The completion must run on this thread, the main one.
    const auto mainThread = std::this_thread::get_id();
    stop->hide([&] {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        EXPECT_TRUE(stop->overlayWindow->isHidden());
        done = true;
    });
    settle(1);
    EXPECT_TRUE(done);
    // The completion ran after the pulse had been removed.
    EXPECT_EQ(overlayLayer()->animationForKey(stop->pulseAnimationUniqueIdentifier), nullptr);

    // Again on the hidden window: still ends hidden and calls back.
    done = false;
    stop->hide([&] { done = true; });
    settle(1);
    EXPECT_TRUE(done);
    EXPECT_TRUE(stop->overlayWindow->isHidden());
}

// hide and show are queued in that order without running, so show runs last and the window ends
// shown and pulsing.
TEST_F(QuorvelStopVideoRecordingWindowTest, AShowQueuedAfterAHideLeavesTheWindowShownAndPulsing) {
    stop->show();
    settle(1);
    stop->hide();
    stop->show();
    settle(1);
    EXPECT_FALSE(stop->overlayWindow->isHidden());
    EXPECT_NE(overlayLayer()->animationForKey(stop->pulseAnimationUniqueIdentifier), nullptr);
}

TEST_F(QuorvelStopVideoRecordingWindowTest, ButtonsRunTheInstalledActionsAndNothingWithoutOne) {
    stop->show();
    settle(1);
    // Nothing installed: a press is harmless.
    ASSERT_TRUE(driver.tap(stop->stopButton));
    ASSERT_TRUE(driver.tap(stop->pencilButton));

    int stops = 0;
    int pens = 0;
    // The actions are read at tap time, so setting them after show takes effect.
    stop->onStopClick = [&] { ++stops; };
    stop->onPencilClick = [&] { ++pens; };
    ASSERT_TRUE(driver.tap(stop->stopButton));
    ASSERT_TRUE(driver.tap(stop->pencilButton));
    ASSERT_TRUE(driver.tap(stop->pencilButton));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(pens, 2);
}

}  // namespace
