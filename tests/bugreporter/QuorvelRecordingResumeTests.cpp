// The start's step that takes up a screen recording which outlived the previous launch.
#include <gtest/gtest.h>

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "tests/bugreporter/QuorvelRecordingFixture.h"

using platform::Screen;
using quorvel::QuorvelFeedbackViewController;
using quorvel::QuorvelStorageKeys;

namespace {

// Each test starts from a shown root screen and an object from QuorvelSDK::create(), so
// initiateWithKey runs its start-up step against the recording fixture's reset shared recording
// object.
class QuorvelRecordingResumeTest : public quorvel_test::QuorvelRecordingFixture {
protected:
    void SetUp() override {
        QuorvelRecordingFixture::SetUp();
        showRoot();
        sdk = quorvel::QuorvelSDK::create();
    }

    std::shared_ptr<quorvel::QuorvelSDK> sdk;
};

// The stored flag alone is not enough: with the screen not captured, the start clears the flag,
// installs no stop completion, and after three seconds of settling no stop window appears.
TEST_F(QuorvelRecordingResumeTest, ARecordingThatEndedWhileTheApplicationWasNotRunningIsNotTakenUp) {
    defaults().setBool(QuorvelStorageKeys::screenRecordingOn, true);
    sdk->initiateWithKey("access-key");
    EXPECT_FALSE(defaults().boolForKey(QuorvelStorageKeys::screenRecordingOn));
    settle(3);
    EXPECT_FALSE(stopWindowShown());
    EXPECT_FALSE(recording->stopRecordingCompletion());
}

TEST_F(QuorvelRecordingResumeTest, ARunningRecordingGetsItsStopWindowBackAndItsEndOpensTheDetails) {
    // The library video is added before the start, so a video is already there when the end of the
    // recording leads to the details screen.
    addVideo("recording.mp4", 1000);
    Screen::main().setCaptured(true);
    defaults().setBool(QuorvelStorageKeys::screenRecordingOn, true);
    sdk->initiateWithKey("access-key");
    EXPECT_FALSE(defaults().boolForKey(QuorvelStorageKeys::screenRecordingOn));
    EXPECT_TRUE(recording->stopRecordingCompletion());
    // The stop window comes back only after a delay: it is not yet shown at 2.4 seconds of virtual
    // time, and it is shown by 2.6.
    settle(2.4);
    EXPECT_FALSE(stopWindowShown());
    settle(0.2);
    EXPECT_TRUE(stopWindowShown());

    // The user ends the recording by the system's control: one fetch, one details screen.
    Screen::main().setCaptured(false);
    settle(0.5);
    EXPECT_FALSE(stopWindowShown());
    // Virtual time moves 2.1 seconds, then background export work and the main queue finish, then
    // one more second passes before the presented details screen is read.
    settle(2.1);
    settleBackground();
    settle(1);
    auto navigation = presentedNavigation();
    ASSERT_TRUE(navigation);
    auto details = std::dynamic_pointer_cast<QuorvelFeedbackViewController>(navigation->topViewController());
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->isRecordedView);
    ASSERT_TRUE(details->selectedVideoURL);
    EXPECT_EQ(lumaro::testing::probeVideo(details->selectedVideoURL->path()).videoCodec, "h264");
}

}  // namespace
