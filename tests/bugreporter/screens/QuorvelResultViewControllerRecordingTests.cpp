/*
 * Tests the annotate screen's screen-recording and gallery paths on top of the recording fixture.
 * Each test opens the annotate screen through the report trigger with a white image. It then
 * changes stored defaults, the main screen's captured flag, the photo authorization status or the
 * picker's answers, and checks the record button title, alerts, the broadcast sheet, the stop
 * window and the details screen that follows. Defaults, the captured flag, the sheet and the
 * presented root persist between loop iterations, so the table-driven tests undo each of them at
 * the end of every case.
 */
#include <gtest/gtest.h>

#include "bugreporter/PhotoLibraryExtension.h"
#include "bugreporter/QuorvelReportTriggers.h"
#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "bugreporter/screens/QuorvelResultViewController.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/UserDefaultsCodable.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/system/ImagePickerController.h"
#include "platform/system/PermissionDialog.h"
#include "platform/ui/ImageView.h"
#include "tests/bugreporter/QuorvelRecordingFixture.h"

using platform::PhotoAuthorizationStatus;
using platform::Screen;
using quorvel::QuorvelFeedbackViewController;
using quorvel::QuorvelResultViewController;
using quorvel::QuorvelStorageKeys;

namespace {

class QuorvelResultRecordingTest : public quorvel_test::QuorvelRecordingFixture {
protected:
    // The annotate screen as the framework presents it.
    std::shared_ptr<QuorvelResultViewController> presentAnnotate() {
        // The root is shown only once, so a loop that calls this repeatedly reuses one root, which
        // each case dismisses before the next.
        if (!root) {
            showRoot();
        }
        quorvel::QuorvelReportTriggers::presentAnnotateScreen(
            filledImage(Screen::main().bounds().size, platform::Color::whiteColor()));
        settle();
        auto navigation = presentedNavigation();
        // Yields null when nothing is presented or the top screen is not the annotate screen, and
        // callers stop with ASSERT_TRUE in that case.
        return navigation
                   ? std::dynamic_pointer_cast<QuorvelResultViewController>(navigation->topViewController())
                   : nullptr;
    }

    static std::string recordTitle(const QuorvelResultViewController& screen) {
        // An unset title becomes an empty string, so a mismatch fails as a readable comparison
        // instead of on an empty optional.
        return screen.recordingVideoButton->titleForState(platform::ControlState::normal).value_or("");
    }

    // The details screen that the root presents, if any.
    std::shared_ptr<QuorvelFeedbackViewController> presentedDetails() const {
        auto navigation = presentedNavigation();
        return navigation
                   ? std::dynamic_pointer_cast<QuorvelFeedbackViewController>(navigation->topViewController())
                   : nullptr;
    }
};

TEST_F(QuorvelResultRecordingTest, TheRecordButtonTitleFollowsTheRecordingAtLoad) {
    struct Case {
        bool recordingOn;
        bool captured;
        const char* title;
    };
    // Only the stored flag and a running capture together give "Stop Recording?" at load, and
    // either one alone still shows "Record Screen?".
    const Case cases[] = {
        { false, false, "Record Screen?" },
        { true, false, "Record Screen?" },
        { false, true, "Record Screen?" },
        { true, true, "Stop Recording?" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        defaults().setBool(QuorvelStorageKeys::screenRecordingOn, c.recordingOn);
        Screen::main().setCaptured(c.captured);
        auto annotate = presentAnnotate();
        ASSERT_TRUE(annotate);
        EXPECT_EQ(recordTitle(*annotate), c.title);
        root->dismiss(false);
        // The capture flag is cleared and time is advanced so the next case loads against a fresh
        // state.
        Screen::main().setCaptured(false);
        settle(5);
    }
}

TEST_F(QuorvelResultRecordingTest, TheRecordButtonAsksForPhotoAccessAndOpensTheSheet) {
    struct Case {
        PhotoAuthorizationStatus status;
        bool deniedAlert;
        bool sheet;
        bool stored;
        bool dialog;
    };
    // The columns are denied alert, broadcast sheet, stored flag with start time, and permission
    // dialog. Denied shows only the alert, Authorized opens the sheet and stores, Restricted shows
    // both the alert and the sheet, and Limited opens the sheet without storing.
    const Case cases[] = {
        { PhotoAuthorizationStatus::Denied, true, false, false, false },
        { PhotoAuthorizationStatus::Authorized, false, true, true, false },
        { PhotoAuthorizationStatus::Restricted, true, true, false, false },
        { PhotoAuthorizationStatus::Limited, false, true, false, false },
        // Asks the user and opens the sheet at the same time.
        { PhotoAuthorizationStatus::NotDetermined, false, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        platform::PhotoLibrary::setAuthorizationStatus(c.status);
        auto annotate = presentAnnotate();
        ASSERT_TRUE(annotate);
        // Taken before the tap so the stored recording time can be checked to lie within 5 seconds
        // of it.
        const auto before = platform::Date::now().secondsSince1970;
        ASSERT_TRUE(driver.tap(annotate->recordingVideoButton));
        settle();
        // Background work is drained so that authorization callbacks and their UI effects have
        // finished before the checks.
        settleBackground();
        auto alert = alertOver(*annotate);
        EXPECT_EQ(alert && alert->message() == quorvel::PhotoLibraryExtension::accessDeniedMessage,
                  c.deniedAlert);
        EXPECT_EQ(platform::BroadcastSheet::isVisible(), c.sheet);
        EXPECT_EQ(platform::PermissionDialog::shownAlert() != nullptr, c.dialog);
        EXPECT_EQ(defaults().boolForKey(QuorvelStorageKeys::screenRecordingOn), c.stored);
        auto started = quorvel::UserDefaultsCodable::codable<platform::Date>(
            defaults(), QuorvelStorageKeys::recordingTime);
        // The start time must be stored exactly when the flag is, which here means only in the
        // Authorized case.
        EXPECT_EQ(started.ok(), c.stored);
        if (started) {
            EXPECT_NEAR(started.value().secondsSince1970, before, 5);
        }
        // A tap never changes the title here, because only the captured flag moves it to the stop
        // wording.
        EXPECT_EQ(recordTitle(*annotate), "Record Screen?");

        // The open dialog is answered and the sheet cancelled before the keys are removed, so
        // nothing carries into the next status.
        if (auto dialog = platform::PermissionDialog::shownAlert()) {
            dialog->tapAction(0);
        }
        platform::BroadcastSheet::cancel();
        root->dismiss(false);
        defaults().removeObject(QuorvelStorageKeys::screenRecordingOn);
        defaults().removeObject(QuorvelStorageKeys::recordingTime);
        settle(5);
        settleBackground();
    }
}

TEST_F(QuorvelResultRecordingTest, ACaptureDismissesTheScreenAndItsEndOpensTheDetailsWithTheNewestVideo) {
    // This added video is the newest one, which the details screen is expected to receive as the
    // recording.
    addVideo("recording.mp4", 1000);
    auto annotate = presentAnnotate();
    ASSERT_TRUE(annotate);

    // Starting a capture is expected to dismiss the annotate presentation from the root, show the
    // stop window and change the title, even with nothing stored.
    Screen::main().setCaptured(true);
    settle();
    EXPECT_EQ(recordTitle(*annotate), "Stop Recording");
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(stopWindowShown());

    // The user draws with the pen over the application, then the capture ends by the system's control.
    ASSERT_TRUE(driver.tap(recording->stopButtonWindow->pencilButton));
    settle();
    EXPECT_EQ(canvases(*window), 1U);
    EXPECT_EQ(window->subviews().back(), recording->stopButtonWindow->overlayWindow);
    Screen::main().setCaptured(false);
    settle(0.5);
    EXPECT_EQ(recordTitle(*annotate), "Record Screen?");
    EXPECT_FALSE(stopWindowShown());
    EXPECT_EQ(canvases(*window), 0U);

    // Not at once: 2.5 s later, and once the export is done.
    settle(1.9);
    settleBackground();
    EXPECT_FALSE(presentedDetails());
    settle(0.2);
    settleBackground();
    settle(1);
    auto details = presentedDetails();
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->isRecordedView);
    ASSERT_TRUE(details->selectedVideoURL);
    // The details screen gets the same URL that the annotate screen stored as its chosen video,
    // and no screenshot.
    EXPECT_EQ(details->selectedVideoURL, annotate->chosenVideoURL);
    EXPECT_EQ(details->screenShotImage, nullptr);
    // After 0.7 s the preview shows the recording's frame at one second.
    settle(1);
    auto frame = details->bugImage->image();
    ASSERT_TRUE(frame);
    // Samples a pixel near the left edge at half height and compares it to the test video's frame
    // colour within a tolerance of 0.1.
    EXPECT_TRUE(lumaro::testing::closeColors(frame->pixelColor(2, frame->pixelHeight() / 2),
                                             lumaro::testing::TestVideo::frameColor(10), 0.1));
}

// While a capture runs, stop opens the sheet and clears the stored flag, but the stop window and
// the stop title stay because the captured flag is still set.
TEST_F(QuorvelResultRecordingTest, StopWhileTheCaptureRunsOpensTheSheetAndShowsTheStopWindowAgain) {
    auto annotate = presentAnnotate();
    ASSERT_TRUE(annotate);
    defaults().setBool(QuorvelStorageKeys::screenRecordingOn, true);
    Screen::main().setCaptured(true);
    settle();
    ASSERT_TRUE(stopWindowShown());

    ASSERT_TRUE(driver.tap(recording->stopButtonWindow->stopButton));
    settle();
    EXPECT_TRUE(platform::BroadcastSheet::isVisible());
    EXPECT_FALSE(defaults().boolForKey(QuorvelStorageKeys::screenRecordingOn));
    EXPECT_TRUE(stopWindowShown());
    EXPECT_EQ(recordTitle(*annotate), "Stop Recording");
}

TEST_F(QuorvelResultRecordingTest, TheGalleryOffersMoviesAndAChosenOneGoesForwardAtOnce) {
    addVideo("holiday.mp4", 1000);
    auto annotate = presentAnnotate();
    ASSERT_TRUE(annotate);
    ASSERT_TRUE(driver.tap(annotate->openGalleryButton));
    settle();
    auto picker =
        std::dynamic_pointer_cast<platform::ImagePickerController>(annotate->presentedViewController());
    ASSERT_TRUE(picker);
    // The picker is expected to offer movies only, with editing, medium quality and
    // current-context presentation.
    EXPECT_EQ(picker->mediaTypes(),
              std::vector<std::string> { std::string(platform::typeIdentifier::movie) });
    EXPECT_TRUE(picker->allowsEditing());
    EXPECT_EQ(picker->videoQuality(), platform::ImagePickerQualityType::medium);
    EXPECT_EQ(picker->modalPresentationStyle(), platform::ModalPresentationStyle::currentContext);

    // Cancel closes the picker and changes nothing.
    ASSERT_TRUE(driver.tap(driver.findByText("Cancel")));
    settle();
    EXPECT_EQ(annotate->presentedViewController(), nullptr);
    // Cancel dismisses only the picker, so the annotate screen stays on top of its navigation.
    EXPECT_EQ(presentedNavigation()->topViewController(), annotate);

    ASSERT_TRUE(driver.tap(annotate->openGalleryButton));
    settle();
    settleBackground();
    // The first asset is the video added at the start of the test.
    ASSERT_TRUE(driver.tap(driver.findByOutlet("pickerAsset0")));
    ASSERT_TRUE(driver.tap(driver.findByText("Choose")));
    settleBackground();
    settle();
    auto details = presentedDetails();
    ASSERT_TRUE(details);
    ASSERT_TRUE(details->selectedVideoURL);
    EXPECT_EQ(details->screenShotImage, nullptr);
    EXPECT_FALSE(details->isRecordedView);
    // The picked video handed forward is expected to be encoded as h264, and it is not marked as a
    // recording.
    EXPECT_EQ(lumaro::testing::probeVideo(details->selectedVideoURL->path()).videoCodec, "h264");
}

TEST_F(QuorvelResultRecordingTest, APickedItemThatIsNoMovieChangesNothingAndAMovieWithoutURLSendsTheImage) {
    auto annotate = presentAnnotate();
    ASSERT_TRUE(annotate);
    // The picker's answers, as it gives them while it is presented.
    auto answer = [&](const platform::ImagePickerInfo& info) {
        auto picker = platform::ImagePickerController::create();
        annotate->present(picker, false);
        settle();
        annotate->imagePickerControllerDidFinishPickingMediaWithInfo(*picker, info);
        settle();
        EXPECT_EQ(annotate->presentedViewController(), nullptr);
    };

    answer({ { platform::imagePickerInfoKey::mediaType, std::string(platform::typeIdentifier::image) } });
    // A non-movie media type leaves the annotate screen on top with nothing forwarded.
    EXPECT_EQ(presentedNavigation()->topViewController(), annotate);

    answer({ { platform::imagePickerInfoKey::mediaType, std::string(platform::typeIdentifier::movie) } });
    auto details = presentedDetails();
    ASSERT_TRUE(details);
    // A movie without a URL still forwards, but carries the screenshot instead of a video.
    EXPECT_FALSE(details->selectedVideoURL);
    EXPECT_TRUE(details->screenShotImage);
}

}  // namespace
