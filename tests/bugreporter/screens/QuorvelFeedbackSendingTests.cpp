/*
 * Sends the details screen's report through the loopback service and checks both outcomes. Each
 * send starts the spinner and disables Next until the reply arrives. After that, an alert shows
 * the outcome, and its first action closes the screen. The request's multipart fields carry the
 * description exactly as typed and an isVideo flag. For a video, the image part carries the video
 * file's bytes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/bugreporter/QuorvelLoopbackScreenFixture.h"
#include "tests/support/TempDirectory.h"
#include "tools/loopback_service/LoopbackReply.h"

using lumaro::testing::LoopbackReply;
using platform::Color;

namespace {

class QuorvelFeedbackSendingTest : public quorvel_test::QuorvelLoopbackScreenFixture {};

TEST_F(QuorvelFeedbackSendingTest, BothOutcomesShowTheirAlertAndCloseTheScreen) {
    struct Case {
        const char* what;
        std::optional<LoopbackReply> reply;
        std::string configuredError;
        std::string message;
        std::string title;
    };
    // With no reply queued the service accepts: the alert shows fixed thanks whatever error text
    // is set. On a refusal, the set error text replaces the service's msg, and the title stays
    // empty.
    const Case cases[] = {
        { "accepted", std::nullopt, "", "Thanks for your help!", "Bug submitted" },
        { "accepted, error text set", std::nullopt, "Sorry!", "Thanks for your help!", "Bug submitted" },
        { "refused", LoopbackReply::json(200, R"({"success":false,"msg":"Too large"})"), "", "Too large",
          "" },
        { "refused, no msg", LoopbackReply::json(200, R"({"success":false})"), "", "", "" },
        { "refused, error text set", LoopbackReply::json(200, R"({"success":false,"msg":"Too large"})"),
          "Sorry!", "Sorry!", "" },
    };
    showRoot();
    for (const auto& c : cases) {
        // An empty string leaves no error text set, so the service's msg shows.
        quorvel::QuorvelSDK::setErrorAlertMessage(c.configuredError);
        if (c.reply) {
            peer->enqueueReply(*c.reply);
        }
        auto details = presentDetails(filledImage({ 30, 20 }, Color::redColor()));
        // Leading blanks and the trailing newline must reach the request unchanged.
        details->descriptionTextView->setText("  Cards stick\n");
        details->nextButtonAction();
        // While the request is in flight, the spinner runs and Next is disabled.
        EXPECT_TRUE(details->activityIndicatorView->isAnimating()) << c.what;
        EXPECT_FALSE(details->nextButton->isEnabled()) << c.what;
        settleRequests();

        EXPECT_FALSE(details->activityIndicatorView->isAnimating()) << c.what;
        EXPECT_TRUE(details->nextButton->isEnabled()) << c.what;
        auto alert = alertOver(*details);
        ASSERT_TRUE(alert) << c.what;
        EXPECT_EQ(alert->message(), c.message) << c.what;
        EXPECT_EQ(alert->title(), c.title) << c.what;

        const auto request = peer->requests().back();
        EXPECT_EQ(request.field("description"), "  Cards stick\n") << c.what;
        EXPECT_EQ(request.field("email"), "") << c.what;
        // An image report is sent with isVideo "0".
        EXPECT_EQ(request.field("isVideo"), "0") << c.what;
        EXPECT_EQ(request.field("applicationsid"), "101") << c.what;
        EXPECT_EQ(request.field("method"), "addIssue") << c.what;
        EXPECT_EQ(request.field("bugtypes"), "bug") << c.what;
        EXPECT_EQ(request.field("devicetypes"), "ios") << c.what;

        // The first action closes the details screen in both outcomes.
        alert->tapAction(0);
        settle();
        EXPECT_FALSE(root->presentedViewController()) << c.what;
    }
}

TEST_F(QuorvelFeedbackSendingTest, AVideoReportSendsTheFilesBytes) {
    lumaro::testing::TempDirectory folder;
    // Arbitrary bytes are enough, since the test checks only that the file is sent as it is.
    const std::string bytes = "ftypqt, a recorded video";
    const auto file = folder.path() / "recording.mov";
    std::ofstream(file, std::ios::binary) << bytes;

    showRoot();
    // No screenshot and one second to pass, so the video has taken over the preview before
    // sending.
    auto details = presentDetails(nullptr, platform::URL::fileURL(file), 1);
    details->descriptionTextView->setText("Freezes");
    // Sets a frame so validation does not stop at the missing image.
    details->bugImage->setImage(filledImage({ 10, 10 }, Color::blackColor()));  // the video's frame
    details->nextButtonAction();
    settleRequests();

    const auto request = peer->requests().back();
    EXPECT_EQ(request.field("isVideo"), "1");
    // The video is sent in the part named "image", as QuickTime for a .mov file.
    const auto* part = request.part("image");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->content, bytes);
    EXPECT_EQ(part->contentType, "video/quicktime");
}

}  // namespace
