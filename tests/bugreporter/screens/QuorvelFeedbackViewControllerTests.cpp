/*
 * Tests the details screen of a report: its layout with and without a key window, the order of its
 * validation messages, and a recorded video taking over the preview. It also covers back behaviour
 * when the screen is pushed or presented, replacing the video or image through the photo picker,
 * the picker's answers when entries are missing, and playing the video. pushedDetails builds the
 * screen the way a shake report does: the annotate screen is presented first and its forward
 * action pushes the details screen, so both share one navigation stack. topOf and openPicker read
 * that stack and the screen's presented picker.
 */
#include <gtest/gtest.h>

#include "bugreporter/QuorvelReportTriggers.h"
#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "bugreporter/screens/QuorvelResultViewController.h"
#include "bugreporter/screens/QuorvelTextViewPlaceholder.h"
#include "bugreporter/screens/QuorvelThemedNavigation.h"
#include "platform/foundation/Log.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/media/VideoPlayer.h"
#include "platform/system/ImagePickerController.h"
#include "platform/system/PlayerViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/bugreporter/QuorvelScreenFixture.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestVideo.h"

using platform::Color;
using platform::Rect;
using quorvel::QuorvelFeedbackViewController;
using quorvel::QuorvelResultViewController;
namespace infoKey = platform::imagePickerInfoKey;
namespace type = platform::typeIdentifier;

namespace {

class QuorvelFeedbackViewControllerTest : public quorvel_test::QuorvelScreenFixture {
protected:
    // A details screen pushed by the annotate screen's forward item, as in a report made by a shake.
    std::shared_ptr<QuorvelFeedbackViewController> pushedDetails() {
        // A white image the size of the screen, presented on the annotate screen.
        quorvel::QuorvelReportTriggers::presentAnnotateScreen(filledImage({ 390, 844 }, Color::whiteColor()));
        settle();
        topOf<QuorvelResultViewController>()->nextButtonAction();
        settle();
        return topOf<QuorvelFeedbackViewController>();
    }

    // The top of the presented navigation stack, as a T (none when it is not one).
    template <typename T>
    std::shared_ptr<T> topOf() const {
        // Null when the top of the stack is not a T.
        return std::dynamic_pointer_cast<T>(presentedNavigation()->topViewController());
    }

    // The picker that a replace button of `details` opens.
    std::shared_ptr<platform::ImagePickerController> openPicker(const QuorvelFeedbackViewController& details,
                                                                const char* button) {
        // Finds the button by its visible title.
        EXPECT_TRUE(driver.tap(driver.findByText(button))) << button;
        settle();
        return std::dynamic_pointer_cast<platform::ImagePickerController>(details.presentedViewController());
    }
};

// Each y follows the one above: 101 = 47 status bar + 44 bar + 10, or 54 = 0 + 44 + 10 without a
// key window. Email and preview each start 10 below the previous frame, and widths are 390 − 2 ×
// 15. The play button shares the preview's origin and is 80 shorter. The replace buttons end where
// the version label starts, 5 below the preview.
TEST_F(QuorvelFeedbackViewControllerTest, LayoutFromTheViewAndTheKeyWindow) {
    struct Case {
        const char* what;
        bool keyWindow;
        Rect description, email, preview, version, replaceImage, replaceVideo, play;
    };
    // 390 x 844, bar 44; with the key window: top 47, bottom 34, status bar 47; without: 20, 10, 0.
    const Case cases[] = {
        { "key window",
          true,
          { 15, 101, 360, 200 },
          { 15, 311, 360, 40 },
          { 15, 361, 360, 362 },
          { 15, 728, 360, 30 },
          { 15, 693, 115, 35 },
          { 260, 693, 115, 35 },
          { 15, 361, 360, 282 } },
        { "no key window",
          false,
          { 15, 54, 360, 200 },
          { 15, 264, 360, 40 },
          { 15, 314, 360, 460 },
          { 15, 779, 360, 30 },
          { 15, 744, 115, 35 },
          { 260, 744, 115, 35 },
          { 15, 314, 360, 380 } },
    };
    for (const auto& c : cases) {
        showRoot();
        if (!c.keyWindow) {
            platform::Application::shared().resignActive();  // an inactive scene offers no key window
        }
        auto details = presentDetails(filledImage({ 10, 10 }, Color::redColor()));
        EXPECT_EQ(details->descriptionTextView->frame(), c.description) << c.what;
        EXPECT_EQ(details->emailTextfield->frame(), c.email) << c.what;
        EXPECT_EQ(details->bugImage->frame(), c.preview) << c.what;
        EXPECT_EQ(details->versionLabel->frame(), c.version) << c.what;
        EXPECT_EQ(details->replaceImageButton->frame(), c.replaceImage) << c.what;
        EXPECT_EQ(details->replaceVideoButton->frame(), c.replaceVideo) << c.what;
        EXPECT_EQ(details->playVideoButton->frame(), c.play) << c.what;
        // No video, so the play button stays hidden.
        EXPECT_TRUE(details->playVideoButton->isHidden());
        EXPECT_EQ(details->bugImage->image(), details->screenShotImage);
        EXPECT_EQ(details->activityIndicatorView->center(), details->view()->center());
        auto hint = quorvel::QuorvelTextViewPlaceholder::placeholderLabel(*details->descriptionTextView);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->text(), "Description here");
        EXPECT_EQ(details->title(), "Add Details");
        // Each case closes its screen and hides its window, so the next showRoot starts afresh.
        root->dismiss(false);
        settle();
        window->setHidden(true);
    }
}

// Description is checked first, then email, then the image. "NULL" and a single letter count as no
// description, blanks count as one, and an email is checked only when it is not empty or "NULL".
// For example, "ann@" with no image gives the email message, not the image one.
TEST_F(QuorvelFeedbackViewControllerTest, ValidationMessagesInTheirOrder) {
    struct Case {
        std::string description;
        std::string email;
        bool image;
        std::optional<std::string> message;
    };
    const std::string noDescription = "Please add a description before continuing.";
    const std::string badEmail = "Please enter valid email address.";
    const std::string noImage = "Please attach feedback image.";
    const Case cases[] = {
        { "", "not an address", false, noDescription },
        { "NULL", "", true, noDescription },
        { "n", "", true, noDescription },
        { "   ", "", true, std::nullopt },  // blanks are a description
        { "Cards stick", "ann@example", true, badEmail },
        { "Cards stick", "ann.example.com", true, badEmail },
        { "Cards stick", "write to ann@example.com please", true, std::nullopt },
        { "Cards stick", "ann@example.info", true, std::nullopt },  // three letters match
        { "Cards stick", "NULL", true, std::nullopt },              // null-like: not tested
        { "Cards stick", "", false, noImage },
        { "Cards stick", "ann@", false, badEmail },
    };
    showRoot();
    auto details = presentDetails(nullptr);
    const auto image = filledImage({ 10, 10 }, Color::redColor());
    for (const auto& c : cases) {
        details->descriptionTextView->setText(c.description);
        details->emailTextfield->setText(c.email);
        // A null image clears the preview, so the image check fails.
        details->bugImage->setImage(c.image ? image : nullptr);
        EXPECT_EQ(details->validationMessage(), c.message) << c.description << " / " << c.email;
    }

    // The message shows in an alert with an empty title; the screen stays as it was.
    details->descriptionTextView->setText("");
    details->nextButtonAction();
    settle();
    auto alert = alertOver(*details);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), noDescription);
    EXPECT_EQ(alert->title(), "");
    // Validation failed before any sending began.
    EXPECT_FALSE(details->activityIndicatorView->isAnimating());
}

// After 0.7 seconds the screenshot is dropped and the play button shows. The preview then shows
// the video's frame, or nothing when the file is missing, in which case validation stops at the
// image.
TEST_F(QuorvelFeedbackViewControllerTest, AVideoTakesOverAfterSevenTenthsOfASecondWithItsFrameAtOneSecond) {
    lumaro::testing::TempDirectory folder;
    const auto video = folder.path() / "recording.mp4";
    ASSERT_TRUE(lumaro::testing::TestVideo {}.write(video));
    struct Case {
        const char* what;
        std::filesystem::path file;
        bool frame;
    };
    const Case cases[] = { { "a video", video, true },
                           { "a missing file", folder.path() / "none.mov", false } };
    showRoot();
    for (const auto& c : cases) {
        const auto image = filledImage({ 10, 10 }, Color::redColor());
        auto details = presentDetails(image, platform::URL::fileURL(c.file));
        details->descriptionTextView->setText("Freezes");
        // Within 0.7 seconds the image still shows, and sending would stop at the missing frame.
        EXPECT_EQ(details->bugImage->image(), image) << c.what;
        EXPECT_TRUE(details->playVideoButton->isHidden()) << c.what;
        // 0.5 seconds passed in presentDetails, plus 0.3, takes the screen past 0.7 seconds.
        settle(0.3);
        EXPECT_FALSE(details->screenShotImage) << c.what;
        EXPECT_FALSE(details->playVideoButton->isHidden()) << c.what;
        auto frame = details->bugImage->image();
        if (c.frame) {
            ASSERT_TRUE(frame) << c.what;
            // TestVideo is 64 pixels wide.
            EXPECT_EQ(frame->pixelWidth(), 64);
            EXPECT_TRUE(lumaro::testing::closeColors(frame->pixelColor(10, 24),
                                                     lumaro::testing::TestVideo::frameColor(10)));
            EXPECT_EQ(details->validationMessage(), std::nullopt) << c.what;
        } else {
            // The screenshot is gone and no frame replaces it.
            EXPECT_FALSE(frame) << c.what;
            EXPECT_EQ(details->validationMessage(), "Please attach feedback image.") << c.what;
        }
        root->dismiss(false);
        settle();
    }
}

TEST_F(QuorvelFeedbackViewControllerTest, BackPopsAPushedScreenAndDismissesAPresentedOne) {
    showRoot();
    // Presented as the root of its own navigation controller: back dismisses.
    auto presented = presentDetails(filledImage({ 10, 10 }, Color::redColor()));
    presented->backButtonAction();
    settle();
    EXPECT_FALSE(root->presentedViewController());

    // Pushed by the annotate screen: back only pops.
    auto pushed = pushedDetails();
    ASSERT_TRUE(pushed);
    auto navigation = presentedNavigation();
    pushed->backButtonAction();
    settle();
    // The navigation controller stays presented with only the annotate screen left.
    EXPECT_EQ(root->presentedViewController(), navigation);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// The library holds one movie and one picture, and the movie filter shows only the movie. Cancel
// changes nothing, while choosing the movie sets a copy of it as the video and previews its frame.
TEST_F(QuorvelFeedbackViewControllerTest, ReplaceVideoPicksAMovieFromTheLibraryAndCancelKeepsTheImage) {
    fillPhotoLibrary();
    showRoot();
    auto details = pushedDetails();
    ASSERT_TRUE(details);
    // Kept to check that Cancel leaves the preview as it was.
    const auto snapshot = details->screenShotImage;

    auto picker = openPicker(*details, "Replace Video?");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->modalPresentationStyle(), platform::ModalPresentationStyle::currentContext);
    EXPECT_EQ(picker->sourceType(), platform::ImagePickerSourceType::photoLibrary);
    EXPECT_EQ(picker->mediaTypes(), std::vector<std::string> { std::string(type::movie) });
    EXPECT_EQ(picker->videoQuality(), platform::ImagePickerQualityType::medium);
    EXPECT_TRUE(picker->allowsEditing());
    EXPECT_EQ(picker->assets().size(), 1u);  // the movie only
    ASSERT_TRUE(driver.tap(driver.findByText("Cancel")));
    settle();
    EXPECT_FALSE(details->presentedViewController());
    EXPECT_EQ(details->screenShotImage, snapshot);
    EXPECT_EQ(details->bugImage->image(), snapshot);
    EXPECT_FALSE(details->selectedVideoURL);

    picker = openPicker(*details, "Replace Video?");
    ASSERT_TRUE(picker);
    ASSERT_TRUE(driver.tap(driver.findByOutlet("pickerAsset0")));
    ASSERT_TRUE(driver.tap(driver.findByText("Choose")));  // editing on: the movie is confirmed first
    // The choice is handled off the main thread, so the test waits on the real clock.
    ASSERT_TRUE(waitFor([&] { return details->selectedVideoURL.has_value(); }));
    settle();
    EXPECT_FALSE(details->presentedViewController());
    EXPECT_NE(details->selectedVideoURL->path(), picker->assets()[0]->filePath());  // the picker's copy
    EXPECT_FALSE(details->screenShotImage);
    EXPECT_FALSE(details->playVideoButton->isHidden());
    auto frame = details->bugImage->image();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixelWidth(), 64);
    // A tolerance of 0.1 for the frame colour.
    EXPECT_TRUE(lumaro::testing::closeColors(frame->pixelColor(10, 24),
                                             lumaro::testing::TestVideo::frameColor(10), 0.1));
}

// On a video report, picking a picture drops the video and shows the picture. It also pushes an
// annotate screen whose forward item pushes another details screen with the same picture.
TEST_F(QuorvelFeedbackViewControllerTest, ReplaceImageAnnotatesThePictureAndForwardsItToANewDetailsScreen) {
    fillPhotoLibrary();
    showRoot();
    // The video file need not exist: the picture replaces it.
    auto details = presentDetails(nullptr, platform::URL::fileURL("/nonexistent/recording.mov"));
    auto picker = openPicker(*details, "Replace Image?");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->mediaTypes(), std::vector<std::string> { std::string(type::image) });
    EXPECT_FALSE(picker->allowsEditing());
    ASSERT_EQ(picker->assets().size(), 1u);  // the picture only
    ASSERT_TRUE(driver.tap(driver.findByOutlet("pickerAsset0")));
    settle();

    // The picture replaces the video beneath a new annotate screen that shows it.
    EXPECT_FALSE(details->presentedViewController());
    EXPECT_FALSE(details->selectedVideoURL);
    ASSERT_TRUE(details->screenShotImage);
    // The blue 40 x 30 picture from the library.
    EXPECT_EQ(details->screenShotImage->pixelWidth(), 40);
    EXPECT_EQ(details->bugImage->image(), details->screenShotImage);
    EXPECT_TRUE(details->playVideoButton->isHidden());
    auto annotate = topOf<QuorvelResultViewController>();
    ASSERT_TRUE(annotate);
    EXPECT_EQ(annotate->screenshot, details->screenShotImage);

    // Its forward item brings the picture to a new details screen on top.
    ASSERT_TRUE(driver.tap(driver.findByImage("quorvel-rightarrow")));
    settle();
    auto next = topOf<QuorvelFeedbackViewController>();
    ASSERT_TRUE(next);
    EXPECT_NE(next, details);
    EXPECT_EQ(next->screenShotImage, details->screenShotImage);
    EXPECT_EQ(next->bugImage->image(), details->screenShotImage);
    // The first details screen, the annotate screen and the new details screen.
    EXPECT_EQ(presentedNavigation()->viewControllers().size(), 3u);
}

// The delegate is called directly with partial info. A missing media type counts as a picture. The
// play button follows only the media type: a movie without its file still shows it. Anything but a
// movie opens an annotate screen, even with no image.
TEST_F(QuorvelFeedbackViewControllerTest, PickerAnswersWithoutTheirEntries) {
    struct Case {
        const char* what;
        platform::ImagePickerInfo info;
        bool image;  // the picture becomes the preview, in a new annotate screen
        bool video;
    };
    const auto picture = filledImage({ 20, 20 }, Color::blueColor());
    const auto movie = platform::URL::fileURL("/tmp/picked.mov");
    const Case cases[] = {
        { "no media type: a picture", { { infoKey::originalImage, picture } }, true, false },
        { "a picture without its image", { { infoKey::mediaType, std::string(type::image) } }, false, false },
        { "a movie without its file", { { infoKey::mediaType, std::string(type::movie) } }, false, false },
        { "a movie",
          { { infoKey::mediaType, std::string(type::movie) }, { infoKey::mediaURL, movie } },
          false,
          true },
    };
    showRoot();
    for (const auto& c : cases) {
        auto details = pushedDetails();
        ASSERT_TRUE(details) << c.what;
        // A plain picker presented by hand, so the delegate's dismissal can be checked.
        auto picker = platform::ImagePickerController::create();
        details->present(picker, false);
        settle();
        details->imagePickerControllerDidFinishPickingMediaWithInfo(*picker, c.info);
        settle();
        EXPECT_FALSE(details->presentedViewController()) << c.what;
        // Whether this case's info names the movie type.
        const bool isMovie = c.info.contains(infoKey::mediaType) &&
                             std::get<std::string>(c.info.at(infoKey::mediaType)) == type::movie;
        EXPECT_EQ(details->screenShotImage, c.image ? picture : nullptr) << c.what;
        EXPECT_EQ(details->bugImage->image(), c.image ? picture : nullptr) << c.what;
        EXPECT_EQ(details->selectedVideoURL, c.video ? std::optional(movie) : std::nullopt) << c.what;
        EXPECT_EQ(details->playVideoButton->isHidden(), !isMovie) << c.what;
        // Anything that is not a movie opens a new annotate screen with it.
        auto annotate = topOf<QuorvelResultViewController>();
        EXPECT_EQ(annotate != nullptr, !isMovie) << c.what;
        if (annotate) {
            EXPECT_EQ(annotate->screenshot, details->screenShotImage) << c.what;
        }
        // Closes the stack so the next case starts from the root.
        root->dismiss(false);
        settle();
    }
}

TEST_F(QuorvelFeedbackViewControllerTest, PlayOpensThePlayerScreenOnTheVideo) {
    lumaro::testing::TempDirectory folder;
    const auto video = platform::URL::fileURL(folder / "recording.mp4");
    ASSERT_TRUE(lumaro::testing::TestVideo {}.write(video.path()));
    showRoot();

    // Without a video: only the log line.
    defaults().setBool(quorvel::QuorvelStorageKeys::logEnabled, true);
    auto image = presentDetails(filledImage({ 10, 10 }, Color::redColor()));
    {
        platform::OutputCapture capture;
        image->playVideoButtonAction();
        settle();
        EXPECT_EQ(capture.standardOutput(), "Video URL not available\n");
    }
    EXPECT_FALSE(image->presentedViewController());
    root->dismiss(false);
    settle();

    auto details = presentDetails(nullptr, video);
    settle();  // the play button shows with the video's frame
    // The play button is found by its image.
    ASSERT_TRUE(driver.tap(driver.findByImage("quorvel-play")));
    settle(0.5);
    auto player =
        std::dynamic_pointer_cast<platform::PlayerViewController>(details->presentedViewController());
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->player());
    EXPECT_EQ(player->player()->url(), video);
    // A rate above zero means playback has started.
    EXPECT_GT(player->player()->rate(), 0);
    EXPECT_TRUE(player->pictureView()->image());
    // Done closes the player and leaves the details screen on top.
    ASSERT_TRUE(driver.tap(driver.findByOutlet("playerDone")));
    settle();
    EXPECT_FALSE(details->presentedViewController());
    EXPECT_EQ(topOf<QuorvelFeedbackViewController>(), details);
}

}  // namespace
