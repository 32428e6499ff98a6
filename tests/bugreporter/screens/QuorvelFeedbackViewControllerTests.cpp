#include <gtest/gtest.h>

#include "bugreporter/QuorvelReportTriggers.h"
#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "bugreporter/screens/QuorvelResultViewController.h"
#include "bugreporter/screens/QuorvelTextViewPlaceholder.h"
#include "bugreporter/screens/QuorvelThemedNavigation.h"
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

namespace {

class QuorvelFeedbackViewControllerTest : public quorvel_test::QuorvelScreenFixture {
protected:
    // A details screen presented in a navigation controller of its own, as after a recording.
    std::shared_ptr<QuorvelFeedbackViewController> presentDetails(std::shared_ptr<platform::Image> image,
                                                                  std::optional<platform::URL> video = {}) {
        auto details = QuorvelFeedbackViewController::create();
        details->screenShotImage = std::move(image);
        details->selectedVideoURL = std::move(video);
        details->isRecordedView = true;
        quorvel::QuorvelThemedNavigation::presentOnRoot(quorvel::QuorvelThemedNavigation::make(details));
        settle(0.5);
        return details;
    }
};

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
        EXPECT_TRUE(details->playVideoButton->isHidden());
        EXPECT_EQ(details->bugImage->image(), details->screenShotImage);
        EXPECT_EQ(details->activityIndicatorView->center(), details->view()->center());
        auto hint = quorvel::QuorvelTextViewPlaceholder::placeholderLabel(*details->descriptionTextView);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->text(), "Description here");
        EXPECT_EQ(details->title(), "Add Details");
        root->dismiss(false);
        settle();
        window->setHidden(true);
    }
}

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
    EXPECT_FALSE(details->activityIndicatorView->isAnimating());
}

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
        settle(0.3);
        EXPECT_FALSE(details->screenShotImage) << c.what;
        EXPECT_FALSE(details->playVideoButton->isHidden()) << c.what;
        auto frame = details->bugImage->image();
        if (c.frame) {
            ASSERT_TRUE(frame) << c.what;
            EXPECT_EQ(frame->pixelWidth(), 64);
            EXPECT_TRUE(lumaro::testing::closeColors(frame->pixelColor(10, 24),
                                                     lumaro::testing::TestVideo::frameColor(10)));
            EXPECT_EQ(details->validationMessage(), std::nullopt) << c.what;
        } else {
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
    quorvel::QuorvelReportTriggers::presentAnnotateScreen(filledImage({ 390, 844 }, Color::whiteColor()));
    settle();
    auto navigation = presentedNavigation();
    std::dynamic_pointer_cast<quorvel::QuorvelResultViewController>(navigation->topViewController())
        ->nextButtonAction();
    settle();
    auto pushed = std::dynamic_pointer_cast<QuorvelFeedbackViewController>(navigation->topViewController());
    ASSERT_TRUE(pushed);
    pushed->backButtonAction();
    settle();
    EXPECT_EQ(root->presentedViewController(), navigation);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(QuorvelFeedbackViewControllerTest, APickedImageOpensANewAnnotateScreenAndAMovieReplacesIt) {
    showRoot();
    quorvel::QuorvelReportTriggers::presentAnnotateScreen(filledImage({ 390, 844 }, Color::whiteColor()));
    settle();
    auto navigation = presentedNavigation();
    std::dynamic_pointer_cast<quorvel::QuorvelResultViewController>(navigation->topViewController())
        ->nextButtonAction();
    settle();
    auto details = std::dynamic_pointer_cast<QuorvelFeedbackViewController>(navigation->topViewController());
    ASSERT_TRUE(details);

    const auto movie = platform::URL::fileURL("/tmp/picked.mov");
    details->didFinishPickingMedia({ "public.movie", nullptr, movie });
    EXPECT_EQ(details->selectedVideoURL, movie);
    EXPECT_FALSE(details->screenShotImage);
    EXPECT_FALSE(details->playVideoButton->isHidden());

    const auto picked = filledImage({ 20, 20 }, Color::blueColor());
    details->didFinishPickingMedia({ "public.image", picked, std::nullopt });
    settle();
    EXPECT_FALSE(details->selectedVideoURL);
    EXPECT_EQ(details->screenShotImage, picked);
    EXPECT_TRUE(details->playVideoButton->isHidden());
    auto annotate =
        std::dynamic_pointer_cast<quorvel::QuorvelResultViewController>(navigation->topViewController());
    ASSERT_TRUE(annotate);
    EXPECT_EQ(annotate->screenshot, picked);
}

}  // namespace
