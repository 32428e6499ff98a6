/*
 * Drives whole reports through the screens against the loopback service and reads back the request
 * it received. A shake opens the annotate screen, and the right arrow leads to the details screen.
 * Typing and "Send" post the report, and settleRequests waits for the reply before the
 * confirmation texts are checked. One test sends an annotated snapshot as a JPEG; the other
 * replaces it with a library video and expects the file's bytes as the uploaded part.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "bugreporter/screens/QuorvelResultViewController.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/bugreporter/QuorvelLoopbackScreenFixture.h"

using quorvel::QuorvelFeedbackViewController;
using quorvel::QuorvelResultViewController;

namespace {

class QuorvelReportFlowTest : public quorvel_test::QuorvelLoopbackScreenFixture {
protected:
    // Shakes the device and goes forward from the annotate screen (after `annotate`) to the details
    // screen.
    std::shared_ptr<QuorvelFeedbackViewController> shakeAndGoForward(
        const std::function<void(QuorvelResultViewController&)>& annotate = {}) {
        // A shake opens the annotate screen only with this switch on; the fixture has already
        // stored the record and the report kinds.
        defaults().setBool(quorvel::QuorvelStorageKeys::shakeDeviceCaptureScreen, true);
        showRoot();
        driver.shake();
        settle();
        auto screen = std::dynamic_pointer_cast<QuorvelResultViewController>(
            presentedNavigation()->topViewController());
        EXPECT_TRUE(screen);
        // Returns null instead of going on, so the caller's ASSERT_TRUE stops the test when the
        // annotate screen did not appear.
        if (!screen) {
            return nullptr;
        }
        if (annotate) {
            annotate(*screen);
        }
        // The forward control is found by its image name; the next settle lets the push finish
        // before the top screen is read.
        EXPECT_TRUE(driver.tap(driver.findByImage("quorvel-rightarrow")));
        settle();
        return std::dynamic_pointer_cast<QuorvelFeedbackViewController>(
            presentedNavigation()->topViewController());
    }

    // Types the description (and the e-mail address, when given), taps "Send", and waits for the
    // service's answer.
    void describeAndSend(const QuorvelFeedbackViewController& details,
                         const std::string& description,
                         const std::string& email = {}) {
        ASSERT_TRUE(driver.tap(details.descriptionTextView));
        ASSERT_TRUE(driver.type(description));
        if (!email.empty()) {
            ASSERT_TRUE(driver.tap(details.emailTextfield));
            ASSERT_TRUE(driver.type(email));
        }
        ASSERT_TRUE(driver.tap(driver.findByText("Send")));
        // The confirmation texts are checked only once no request is in flight, so what the
        // service's reply scheduled has run.
        settleRequests();
        EXPECT_TRUE(driver.isTextShown("Bug submitted"));
        EXPECT_TRUE(driver.isTextShown("Thanks for your help!"));
    }
};

// A whole report, as a user makes it, against the loopback service.
TEST_F(QuorvelReportFlowTest, ShakeDrawForwardDescribeAndSend) {
    platform::Rect frame;
    // The frame is kept to compare with the uploaded image, and the drag draws a stroke from 20,60
    // to 120,260 points relative to the image view's origin.
    auto details = shakeAndGoForward([&](QuorvelResultViewController& annotate) {
        frame = annotate.mainImageView->frame();
        driver.drag(
            { { frame.origin.x + 20, frame.origin.y + 60 }, { frame.origin.x + 120, frame.origin.y + 260 } });
    });
    ASSERT_TRUE(details);
    describeAndSend(*details, "The second pair does not turn over.", "ann@example.com");

    const auto request = peer->requests().back();
    EXPECT_EQ(request.field("method"), "addIssue");
    EXPECT_EQ(request.field("description"), "The second pair does not turn over.");
    EXPECT_EQ(request.field("email"), "ann@example.com");
    EXPECT_EQ(request.field("isVideo"), "0");
    const auto* part = request.part("image");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->contentType, "image/jpeg");
    // The part's content is a byte string, reinterpreted as bytes so it can be decoded; the JPEG's
    // pixel size must equal the image view's frame size in points.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(part->content.data());
    auto jpeg = platform::Image::fromData({ bytes, part->content.size() });
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->pixelWidth(), static_cast<int>(frame.size.width));
    EXPECT_EQ(jpeg->pixelHeight(), static_cast<int>(frame.size.height));

    // Tapping "Okay" must close the whole presented stack, leaving the root with nothing
    // presented.
    ASSERT_TRUE(driver.tap(driver.findByText("Okay")));
    settle();
    EXPECT_FALSE(root->presentedViewController());
}

// The snapshot replaced by a video of the photo library on the details screen: the video is sent.
TEST_F(QuorvelReportFlowTest, ShakeForwardReplaceTheVideoAndSend) {
    fillPhotoLibrary();
    auto details = shakeAndGoForward();
    ASSERT_TRUE(details);
    ASSERT_TRUE(driver.tap(driver.findByText("Replace Video?")));
    settle();
    // The picker's first asset is picked by its outlet; the selection arrives asynchronously, so
    // the test waits until the details screen holds a video URL.
    ASSERT_TRUE(driver.tap(driver.findByOutlet("pickerAsset0")));
    ASSERT_TRUE(driver.tap(driver.findByText("Choose")));
    ASSERT_TRUE(waitFor([&] { return details->selectedVideoURL.has_value(); }));
    settle();
    describeAndSend(*details, "Freezes after the fourth pair.");

    const auto request = peer->requests().back();
    EXPECT_EQ(request.field("isVideo"), "1");
    const auto* part = request.part("image");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->contentType, "video/quicktime");
    // The uploaded part must be byte-for-byte the file at the selected URL, sent as
    // video/quicktime with isVideo set to "1".
    const auto copy = platform::FileManager::defaultManager().contents(details->selectedVideoURL->path());
    ASSERT_TRUE(copy);
    EXPECT_EQ(part->content, std::string(copy.value().begin(), copy.value().end()));
}

}  // namespace
