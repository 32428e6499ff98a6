/*
 * Tests the annotate screen's layout on two device profiles, its drawing and colour bar, what it
 * hands to the details screen, and its title and close button. The fixture helper presents the
 * screen through the report trigger with a white snapshot at the screen's scale. It keeps that
 * snapshot so tests can check by identity whether the untouched snapshot or a drawn image was
 * forwarded. Drawing is driven with taps and drags in screen points converted from the image
 * view's local coordinates, and results are read back as pixels of the merged image.
 */
#include <gtest/gtest.h>

#include "bugreporter/QuorvelReportTriggers.h"
#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "bugreporter/screens/QuorvelResultViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "tests/bugreporter/QuorvelScreenFixture.h"

using platform::Color;
using platform::Rect;
using quorvel::QuorvelFeedbackViewController;
using quorvel::QuorvelResultViewController;

namespace {

class QuorvelResultViewControllerTest : public quorvel_test::QuorvelScreenFixture {
protected:
    // The annotate screen presented as the framework presents it, with a white snapshot at the
    // screen's scale.
    std::shared_ptr<QuorvelResultViewController> presentAnnotate() {
        showRoot();
        const auto bounds = platform::Screen::main().bounds().size;
        // Kept as a member so later checks can compare the forwarded image with this exact object.
        snapshot = filledImage(bounds, Color::whiteColor(), platform::Screen::main().scale());
        quorvel::QuorvelReportTriggers::presentAnnotateScreen(snapshot);
        settle();
        auto navigation = presentedNavigation();
        return navigation
                   ? std::dynamic_pointer_cast<QuorvelResultViewController>(navigation->topViewController())
                   : nullptr;
    }

    // A point of the image view, on the screen.
    static platform::Point onScreen(const QuorvelResultViewController& screen, platform::Point local) {
        const auto frame = screen.mainImageView->frame();
        // Adds the frame origin to the local point, so on the iphone profile the image origin (50,
        // 67) turns local (100, 100) into (150, 167).
        return { frame.origin.x + local.x, frame.origin.y + local.y };
    }

    // Compares only red, green and blue, each within 0.02, and ignores alpha.
    static bool isColour(const platform::Image& image, int x, int y, Color expected) {
        const Color c = image.pixelColor(x, y);
        constexpr double tolerance = 0.02;
        return std::abs(c.red - expected.red) < tolerance && std::abs(c.green - expected.green) < tolerance &&
               std::abs(c.blue - expected.blue) < tolerance;
    }

    std::shared_ptr<platform::Image> snapshot;
};

TEST_F(QuorvelResultViewControllerTest, LayoutFollowsTheKeyWindowsInsets) {
    struct Case {
        const char* profile;
        double safeAreaHeight;
        bool nonNotch;
        Rect image;
        Rect record;
        Rect gallery;
        double colourBarY;
    };
    // On iphone the 291-wide image at x 50 splits into two 140.5 buttons with a 10 gap: 50 + 140.5
    // + 10 = 200.5, and 200.5 + 140.5 = 341, which is 50 + 291. The buttons sit 10 below the image
    // (67 + 628 + 10 = 705), and the bar sits 8 below them (705 + 35 + 8 = 748). The SE row
    // follows the same rule: 40 + 524 + 10 = 574 and 574 + 35 + 8 = 617.
    const Case cases[] = {
        { "iphone",
          783,
          false,
          { 50, 67, 291, 628 },
          { 50, 705, 140.5, 35 },
          { 200.5, 705, 140.5, 35 },
          748 },
        { "iphone-se",
          667,
          true,
          { 40, 40, 295, 524 },
          { 40, 574, 142.5, 35 },
          { 192.5, 574, 142.5, 35 },
          617 },
    };
    for (const auto& c : cases) {
        useProfile(c.profile);
        showRoot();
        auto screen = QuorvelResultViewController::create();
        screen->loadViewIfNeeded();
        EXPECT_EQ(screen->safeAreaHeight, c.safeAreaHeight) << c.profile;
        EXPECT_EQ(screen->isNonNotchDevice, c.nonNotch) << c.profile;
        EXPECT_EQ(screen->mainImageView->frame(), c.image) << c.profile;
        EXPECT_EQ(screen->tempDrawImage->frame(), c.image) << c.profile;
        EXPECT_EQ(screen->recordingVideoButton->frame(), c.record) << c.profile;
        EXPECT_EQ(screen->openGalleryButton->frame(), c.gallery) << c.profile;
        auto bar = screen->view()->viewWithTag(QuorvelResultViewController::colourBarTag);
        ASSERT_TRUE(bar) << c.profile;
        EXPECT_EQ(bar->frame().origin.y, c.colourBarY) << c.profile;
        for (int i = 0; i < QuorvelResultViewController::colourCount; ++i) {
            auto button = std::dynamic_pointer_cast<platform::Button>(bar->viewWithTag(500 + i));
            ASSERT_TRUE(button) << c.profile << " " << i;
            // Buttons are 50 wide on a 58 pitch, so tag 504 (i = 4) sits at x 242.
            EXPECT_EQ(button->frame(), (Rect { 10.0 + 58 * i, 5, 50, 50 }));
            EXPECT_TRUE(button->imageForState(platform::ControlState::normal));
            EXPECT_TRUE(button->imageForState(platform::ControlState::selected));
            EXPECT_FALSE(button->isSelected());
        }
        // Hiding the window lets the next profile's showRoot start from a fresh window.
        window->setHidden(true);
    }
}

TEST_F(QuorvelResultViewControllerTest, ATapLeavesADotAndADragAStrokeAtOnePixelPerPoint) {
    auto screen = presentAnnotate();
    ASSERT_TRUE(screen);
    // Before any drawing, the temp layer holds the very snapshot that was passed in.
    EXPECT_EQ(screen->tempDrawImage->image(), snapshot);
    const Color red = Color::redColor();
    const Color white = Color::whiteColor();

    driver.tapAt(onScreen(*screen, { 100, 100 }));
    auto merged = screen->mainImageView->image();
    ASSERT_TRUE(merged);
    EXPECT_FALSE(screen->tempDrawImage->image());
    // The merged image is 291 by 628 pixels, the image view's size in points, even though the
    // snapshot was made at the screen's scale.
    EXPECT_EQ(merged->pixelWidth(), 291);
    EXPECT_EQ(merged->pixelHeight(), 628);
    EXPECT_TRUE(isColour(*merged, 100, 100, red));
    EXPECT_TRUE(isColour(*merged, 97, 100, white));  // a round dot 3 points wide, centred on the tap
    EXPECT_TRUE(isColour(*merged, 100, 102, white));

    // A drag in another colour.
    driver.tap(driver.findByImage("quorvel-LightBlue"));
    // The drag runs through three points on one row, so samples at x 45, 90 and 135 must all be
    // covered. The stroke is thinner than 3 points, since y 303 stays white.
    driver.drag(
        { onScreen(*screen, { 40, 300 }), onScreen(*screen, { 90, 300 }), onScreen(*screen, { 140, 300 }) });
    merged = screen->mainImageView->image();
    const Color lightBlue = Color::rgba(0.2, 0.8, 1.0);
    for (int x : { 45, 90, 135 }) {
        EXPECT_TRUE(isColour(*merged, x, 300, lightBlue)) << x;
    }
    EXPECT_TRUE(isColour(*merged, 90, 303, white));
    EXPECT_TRUE(isColour(*merged, 100, 100, red));  // the dot stays
}

TEST_F(QuorvelResultViewControllerTest, ColourChoiceSelectsOneButton) {
    auto screen = presentAnnotate();
    ASSERT_TRUE(screen);
    // The starting colour is red before any button is tapped.
    EXPECT_EQ((std::array { screen->red, screen->green, screen->blue }), (std::array { 1.0, 0.0, 0.0 }));
    struct Case {
        int tag;
        std::array<double, 3> rgb;
    };
    // Tapping 504 twice checks that a repeated tap keeps the button selected instead of toggling
    // it off.
    const Case cases[] = {
        { 502, { 0.4, 1.0, 0 } }, { 500, { 0, 0, 0 } }, { 504, { 1, 1, 0 } },
        { 504, { 1, 1, 0 } },     { 501, { 1, 0, 0 } },
    };
    auto bar = screen->view()->viewWithTag(QuorvelResultViewController::colourBarTag);
    for (const auto& c : cases) {
        ASSERT_TRUE(driver.tap(bar->viewWithTag(c.tag))) << c.tag;
        EXPECT_EQ((std::array { screen->red, screen->green, screen->blue }), c.rgb) << c.tag;
        // Exactly one of the five bar buttons is selected after each tap.
        for (int tag = 500; tag < 505; ++tag) {
            EXPECT_EQ(std::static_pointer_cast<platform::Button>(bar->viewWithTag(tag))->isSelected(),
                      tag == c.tag)
                << c.tag << " " << tag;
        }
    }
}

// The cases fix the precedence of what is forwarded: a chosen video first, then a drawing, and
// otherwise the original snapshot, which is also what remains after the eraser clears a drawing.
TEST_F(QuorvelResultViewControllerTest, ForwardHandsOverTheSnapshotTheDrawingOrTheVideo) {
    struct Case {
        const char* what;
        bool draw;
        bool resetAfter;
        bool video;
    };
    const Case cases[] = {
        { "nothing drawn", false, false, false },
        { "a stroke", true, false, false },
        { "a stroke, then reset", true, true, false },
        { "a chosen video", true, false, true },
    };
    for (const auto& c : cases) {
        auto screen = presentAnnotate();
        ASSERT_TRUE(screen) << c.what;
        if (c.draw) {
            driver.drag({ onScreen(*screen, { 40, 40 }), onScreen(*screen, { 80, 80 }) });
        }
        if (c.resetAfter) {
            ASSERT_TRUE(driver.tap(driver.findByImage("Quorvel-eraser")));
            EXPECT_FALSE(screen->mainImageView->image());
        }
        const auto video = platform::URL::fileURL("/tmp/recording.mov");
        if (c.video) {
            // The URL is assigned directly, without the gallery, to exercise only the forwarding
            // rule.
            screen->chosenVideoURL = video;
        }
        ASSERT_TRUE(driver.tap(driver.findByImage("quorvel-rightarrow"))) << c.what;
        settle();
        auto details = std::dynamic_pointer_cast<QuorvelFeedbackViewController>(
            presentedNavigation()->topViewController());
        ASSERT_TRUE(details) << c.what;
        EXPECT_FALSE(details->isRecordedView);
        if (c.video) {
            EXPECT_EQ(details->selectedVideoURL, video);
            EXPECT_FALSE(details->screenShotImage);
        } else if (c.draw && !c.resetAfter) {
            EXPECT_EQ(details->screenShotImage, screen->mainImageView->image()) << c.what;
            EXPECT_EQ(details->screenShotImage->pixelWidth(), 291);
        } else {
            EXPECT_EQ(details->screenShotImage, snapshot) << c.what;
        }
        root->dismiss(false);
        settle();
    }
}

// Changing the SDK title while the details screen is on top, then popping back, shows that the
// title is re-read on every appearance and not only at load.
TEST_F(QuorvelResultViewControllerTest, EachAppearanceRereadsTheTitleAndCloseDismisses) {
    auto screen = presentAnnotate();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "Annotate your bug");
    EXPECT_TRUE(driver.isTextShown("Annotate your bug"));
    quorvel::QuorvelSDK::setAnnotateScreenTitle("Mark the bug");
    ASSERT_TRUE(driver.tap(driver.findByImage("quorvel-rightarrow")));
    settle();
    presentedNavigation()->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(screen->title(), "Mark the bug");
    ASSERT_TRUE(driver.tap(driver.findByImage("quorvel-close")));
    settle();
    EXPECT_FALSE(root->presentedViewController());
    // Restores the SDK configuration so the changed title does not carry into other tests.
    quorvel::QuorvelSDK::resetConfigurationForTesting();
}

}  // namespace
