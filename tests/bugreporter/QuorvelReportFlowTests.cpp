#include <gtest/gtest.h>

#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "bugreporter/screens/QuorvelResultViewController.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/bugreporter/QuorvelLoopbackScreenFixture.h"

using quorvel::QuorvelFeedbackViewController;
using quorvel::QuorvelResultViewController;

namespace {

class QuorvelReportFlowTest : public quorvel_test::QuorvelLoopbackScreenFixture {};

// A whole report, as a user makes it, against the loopback service.
TEST_F(QuorvelReportFlowTest, ShakeDrawForwardDescribeAndSend) {
    defaults().setBool(quorvel::QuorvelStorageKeys::shakeDeviceCaptureScreen, true);
    showRoot();

    driver.shake();
    settle();
    auto annotate =
        std::dynamic_pointer_cast<QuorvelResultViewController>(presentedNavigation()->topViewController());
    ASSERT_TRUE(annotate);
    const auto frame = annotate->mainImageView->frame();
    driver.drag(
        { { frame.origin.x + 20, frame.origin.y + 60 }, { frame.origin.x + 120, frame.origin.y + 260 } });
    ASSERT_TRUE(driver.tap(driver.findByImage("quorvel-rightarrow")));
    settle();
    auto details =
        std::dynamic_pointer_cast<QuorvelFeedbackViewController>(presentedNavigation()->topViewController());
    ASSERT_TRUE(details);

    ASSERT_TRUE(driver.tap(details->descriptionTextView));
    ASSERT_TRUE(driver.type("The second pair does not turn over."));
    ASSERT_TRUE(driver.tap(details->emailTextfield));
    ASSERT_TRUE(driver.type("ann@example.com"));
    ASSERT_TRUE(driver.tap(driver.findByText("Send")));
    settleRequests();
    EXPECT_TRUE(driver.isTextShown("Bug submitted"));
    EXPECT_TRUE(driver.isTextShown("Thanks for your help!"));

    const auto request = peer->requests().back();
    EXPECT_EQ(request.field("method"), "addIssue");
    EXPECT_EQ(request.field("description"), "The second pair does not turn over.");
    EXPECT_EQ(request.field("email"), "ann@example.com");
    EXPECT_EQ(request.field("isVideo"), "0");
    const auto* part = request.part("image");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->contentType, "image/jpeg");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(part->content.data());
    auto jpeg = platform::Image::fromData({ bytes, part->content.size() });
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->pixelWidth(), static_cast<int>(frame.size.width));
    EXPECT_EQ(jpeg->pixelHeight(), static_cast<int>(frame.size.height));

    ASSERT_TRUE(driver.tap(driver.findByText("Okay")));
    settle();
    EXPECT_FALSE(root->presentedViewController());
}

}  // namespace
