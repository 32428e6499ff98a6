/*
 * Checks the framework's report triggers: the hooks on every view controller, the rules under
 * which a shake opens the annotate screen, the screen snapshot, and how the presented navigation's
 * bar is styled. Tests write the switch, application record and report kinds straight into
 * storage. They then call QuorvelReportTriggers' entry points or shake through the driver, settle
 * the main queue, and inspect what the root presents.
 */
#include <gtest/gtest.h>

#include "bugreporter/QuorvelReportTriggers.h"
#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "bugreporter/screens/QuorvelResultViewController.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewControllerHooks.h"
#include "tests/bugreporter/QuorvelScreenFixture.h"

using platform::Color;
using quorvel::QuorvelReportTriggers;
using quorvel::QuorvelResultViewController;
using quorvel::QuorvelStorageKeys;

namespace {

class QuorvelReportTriggersTest : public quorvel_test::QuorvelScreenFixture {
protected:
    // Everything a shake needs: the switch on, a record stored, report kinds with "2".
    void allowShakes() {
        // These are the three settings a shake checks; the table test shows that turning off the
        // switch, storing no record, or using report kinds "34" stops the shake from presenting.
        defaults().setBool(QuorvelStorageKeys::shakeDeviceCaptureScreen, true);
        quorvel::QuorvelStorageService::sharedInstance()->storeApplicationRecord(
            { { "application_id", "101" } });
        defaults().setString(QuorvelStorageKeys::typeMultiple, "2");
    }

    // Takes the navigation's first screen, not its top, so it still finds the annotate screen
    // after details has been pushed; returns null when nothing is presented or the first screen is
    // not an annotate screen.
    std::shared_ptr<QuorvelResultViewController> presentedAnnotate() const {
        auto navigation = presentedNavigation();
        return navigation ? std::dynamic_pointer_cast<QuorvelResultViewController>(
                                navigation->viewControllers().front())
                          : nullptr;
    }
};

// A screen of the host, which overrides neither of the framework's members.
class HostScreen : public platform::ViewController {
public:
    static std::shared_ptr<HostScreen> create() { return std::shared_ptr<HostScreen>(new HostScreen()); }
    // This name is expected to be stored under lastOpenedViewController when the screen is asked
    // whether it can become first responder.
    std::string className() const override { return "HostScreen"; }

private:
    HostScreen() = default;
};

// The hooks are in place without any start call: asking whether a screen can become first
// responder returns true and stores its class name, for the host's subclass and the plain base
// class alike.
TEST_F(QuorvelReportTriggersTest, TheMembersAreInPlaceOnceTheLibraryIsLoaded) {
    EXPECT_TRUE(platform::ViewControllerHooks::motionEndedHook());
    EXPECT_TRUE(platform::ViewControllerHooks::canBecomeFirstResponderHook());
    auto host = HostScreen::create();
    EXPECT_TRUE(host->canBecomeFirstResponder());
    EXPECT_EQ(defaults().stringForKey(QuorvelStorageKeys::lastOpenedViewController), "HostScreen");
    EXPECT_TRUE(platform::ViewController::create()->canBecomeFirstResponder());
    EXPECT_EQ(defaults().stringForKey(QuorvelStorageKeys::lastOpenedViewController), "ViewController");
}

TEST_F(QuorvelReportTriggersTest, AShakeActsOnlyWhenSwitchRecordKindsAndMotionAllow) {
    struct Case {
        const char* what;
        bool shakeSwitch;
        bool record;
        const char* kinds;
        platform::EventSubtype motion;
        bool presents;
    };
    const Case cases[] = {
        { "all allowed", true, true, "2", platform::EventSubtype::motionShake, true },
        { "kind 1", true, true, "13", platform::EventSubtype::motionShake, true },
        { "switch off", false, true, "2", platform::EventSubtype::motionShake, false },
        { "no record", true, false, "2", platform::EventSubtype::motionShake, false },
        { "sessions only", true, true, "34", platform::EventSubtype::motionShake, false },
        { "not a shake", true, true, "2", platform::EventSubtype::none, false },
    };
    // Each case starts from cleared keys, so the switch and kinds of the previous case do not
    // carry over.
    for (const auto& c : cases) {
        clearKeys();
        defaults().setBool(QuorvelStorageKeys::shakeDeviceCaptureScreen, c.shakeSwitch);
        if (c.record) {
            quorvel::QuorvelStorageService::sharedInstance()->storeApplicationRecord(
                { { "application_id", "7" } });
        }
        defaults().setString(QuorvelStorageKeys::typeMultiple, c.kinds);
        showRoot();
        // Something of the host's is up: a refused shake leaves it.
        auto alert = platform::AlertController::create("Win!", "", platform::AlertControllerStyle::alert);
        alert->addAction(platform::AlertAction::create("OK", platform::AlertActionStyle::cancel));
        root->present(alert, false);
        settle();
        // The motion is delivered to the alert, the top screen; a refused shake must leave the
        // alert presented, and an accepted one must replace it with the annotate screen.
        QuorvelReportTriggers::motionEnded(*alert, c.motion);
        settle();
        EXPECT_EQ(root->presentedViewController() == alert, !c.presents) << c.what;
        EXPECT_EQ(presentedAnnotate() != nullptr, c.presents) << c.what;
        if (c.presents) {
            // The host's alert was dismissed before the snapshot: the snapshot shows the plain root.
            ASSERT_TRUE(presentedAnnotate()->screenshot) << c.what;
        }
        // Dismissing without animation and settling puts the root back to nothing presented before
        // the next case.
        root->dismiss(false);
        settle();
    }
}

TEST_F(QuorvelReportTriggersTest, AShakeClosesWhatIsPresentedAndOpensAFreshAnnotateScreen) {
    allowShakes();
    showRoot();
    driver.shake();
    settle();
    auto first = presentedAnnotate();
    ASSERT_TRUE(first);

    // Shaking the annotate screen itself closes it and opens nothing.
    QuorvelReportTriggers::motionEnded(*first, platform::EventSubtype::motionShake);
    settle();
    EXPECT_FALSE(root->presentedViewController());

    // Shaking the details screen pushed by an annotate screen opens a new annotate screen.
    QuorvelReportTriggers::presentAnnotateScreen(nullptr);
    settle();
    auto annotate = presentedAnnotate();
    annotate->nextButtonAction();
    settle();
    auto details = presentedNavigation()->topViewController();
    ASSERT_TRUE(std::dynamic_pointer_cast<quorvel::QuorvelFeedbackViewController>(details));
    driver.shake();
    settle();
    auto fresh = presentedAnnotate();
    ASSERT_TRUE(fresh);
    // The shake over details must yield a different annotate screen with its own snapshot, not
    // bring the old one back.
    EXPECT_NE(fresh, annotate);
    EXPECT_TRUE(fresh->screenshot);
}

TEST_F(QuorvelReportTriggersTest, TheSnapshotCoversTheScreenAtItsScale) {
    // No windows: a transparent image of the screen's size.
    auto empty = QuorvelReportTriggers::captureScreen();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), platform::Screen::main().bounds().size);
    EXPECT_EQ(empty->scale(), 3);
    EXPECT_EQ(empty->pixelColor(10, 10).alpha, 0);

    showRoot();
    root->view()->setBackgroundColor(Color::blueColor());
    auto shot = QuorvelReportTriggers::captureScreen();
    ASSERT_TRUE(shot);
    // At the scale 3 seen above, 1170 pixels is a 390-point-wide screen; the sampled pixel must
    // show the root's blue background.
    EXPECT_EQ(shot->pixelWidth(), 1170);
    EXPECT_EQ(shot->pixelColor(600, 1200), Color::blueColor());
}

TEST_F(QuorvelReportTriggersTest, PresentersStyleTheBarWithTheThemeColourOfTheMoment) {
    showRoot();
    // The colour is set before presenting; each presenter must read the theme at that moment and
    // apply it to the bar and to both its appearances.
    const Color theme = Color::rgba(0.5, 0.25, 0.75);
    quorvel::QuorvelSDK::setThemeColor(theme);
    struct Case {
        const char* what;
        std::function<void()> present;
        bool details;
    };
    // The recorded-video case expects this URL handed over unchanged, the details screen marked as
    // recorded, and no screenshot image.
    const auto video = platform::URL::fileURL("/tmp/recording.mov");
    const Case cases[] = {
        { "annotate", [] { QuorvelReportTriggers::presentAnnotateScreen(nullptr); }, false },
        { "recorded video", [&] { QuorvelReportTriggers::presentRecordedVideo(video); }, true },
    };
    for (const auto& c : cases) {
        c.present();
        settle();
        auto navigation = presentedNavigation();
        ASSERT_TRUE(navigation) << c.what;
        EXPECT_EQ(navigation->modalPresentationStyle(), platform::ModalPresentationStyle::fullScreen);
        const auto& bar = *navigation->navigationBar();
        EXPECT_TRUE(bar.isTranslucent());
        EXPECT_EQ(bar.barStyle(), platform::BarStyle::defaultStyle);
        EXPECT_EQ(bar.barTintColor(), theme);
        EXPECT_EQ(bar.tintColor(), Color::whiteColor());
        EXPECT_EQ(bar.titleTextAttributes().foregroundColor, Color::whiteColor());
        EXPECT_EQ(bar.resolvedBarBackgroundColor(), theme);
        ASSERT_TRUE(bar.standardAppearance());
        EXPECT_EQ(bar.standardAppearance()->background(),
                  platform::NavigationBarAppearance::Background::opaque);
        EXPECT_EQ(bar.scrollEdgeAppearance(), bar.standardAppearance());
        if (c.details) {
            auto details = std::dynamic_pointer_cast<quorvel::QuorvelFeedbackViewController>(
                navigation->topViewController());
            ASSERT_TRUE(details);
            EXPECT_TRUE(details->isRecordedView);
            EXPECT_EQ(details->selectedVideoURL, video);
            EXPECT_FALSE(details->screenShotImage);
        }
        root->dismiss(false);
        settle();
    }
    // The theme is reset so that later steps and tests do not see it.
    quorvel::QuorvelSDK::resetConfigurationForTesting();

    // Without a root view controller nothing is shown, and nothing fails.
    window->setRootViewController(nullptr);
    QuorvelReportTriggers::captureAndPresent();
    settle();
}

}  // namespace
