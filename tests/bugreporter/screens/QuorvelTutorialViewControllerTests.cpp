// The first-run tutorial: when the start offers it, that loading it marks it as seen, its layout on a
// 390 x 844 screen, and a tap dismissing it.
#include <gtest/gtest.h>

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/screens/QuorvelTutorialViewController.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "platform/automation/AutomationDriver.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/bugreporter/service/QuorvelTestFixture.h"

namespace {

using quorvel::QuorvelStorageKeys;
using quorvel::QuorvelTutorialViewController;

class QuorvelTutorialTests : public quorvel_test::QuorvelTestFixture {
protected:
    // Makes the profile named "iphone" current for every test here; the layout test expects a 390
    // x 844 view under it.
    void SetUp() override {
        QuorvelTestFixture::SetUp();
        auto profile = *platform::DeviceProfile::named("iphone");
        platform::DeviceProfile::setCurrent(profile);
    }
    std::shared_ptr<platform::Window> showWindow() {
        auto window = platform::Window::create(platform::Screen::main().bounds());
        window->setRootViewController(platform::ViewController::create());
        window->makeKeyAndVisible();
        // Running the main loop until idle lets the window become key and load its root controller
        // before the tutorial is asked to present on it.
        platform::RunLoop::main().runUntilIdle();
        return window;
    }
};

TEST_F(QuorvelTutorialTests, TheStartOffersItOnceWhenTheHostAsksAndMarksItSeenEvenWithoutAWindow) {
    struct Case {
        const char* name;
        bool showTutorial;
        bool seenBefore;
        bool window;
        bool presented;
        bool seenAfter;
    };
    // presented is whether a tutorial controller ends up presented on the window's root, and
    // seenAfter is the appInstall flag afterwards. The last row shows the flag is set even when
    // there is no window to present on.
    const Case cases[] = {
        { "asked, never seen", true, false, true, true, true },
        { "asked, seen before", true, true, true, false, true },
        { "not asked", false, false, true, false, false },
        { "asked, no window to show it on", true, false, false, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults().setBool(QuorvelStorageKeys::showTutorial, c.showTutorial);
        // appInstall already true stands for a tutorial seen before, which suppresses the
        // presentation even when the host asks for it.
        defaults().setBool(QuorvelStorageKeys::appInstall, c.seenBefore);
        auto window = c.window ? showWindow() : nullptr;
        quorvel::QuorvelSDK::create()->showTutorialIfNeeded();
        // Gives the presentation one step of the main run loop before the result is read.
        platform::RunLoop::main().advance(1);
        // With no window nothing can be presented, so presented stays null and the first
        // expectation compares false with the case's false.
        const auto presented = window ? window->rootViewController()->presentedViewController() : nullptr;
        EXPECT_EQ(std::dynamic_pointer_cast<QuorvelTutorialViewController>(presented) != nullptr,
                  c.presented);
        EXPECT_EQ(defaults().boolForKey(QuorvelStorageKeys::appInstall), c.seenAfter);
        if (presented) {
            EXPECT_EQ(presented->modalPresentationStyle(), platform::ModalPresentationStyle::fullScreen);
            EXPECT_TRUE(presented->definesPresentationContext());
            EXPECT_TRUE(presented->providesPresentationContextTransitionStyle());
            // A tap anywhere dismisses it.
            platform::AutomationDriver().tapAt(platform::Point { 30, 700 });
            platform::RunLoop::main().advance(1);
            EXPECT_FALSE(window->rootViewController()->presentedViewController());
        }
        if (window) {
            // Hides this case's window before the next case creates and shows its own.
            window->setHidden(true);
        }
    }
}

TEST_F(QuorvelTutorialTests, ItsLayoutOnA390By844Screen) {
    auto tutorial = QuorvelTutorialViewController::create();
    auto view = tutorial->view();
    ASSERT_EQ(view->frame().size, (platform::Size { 390, 844 }));
    auto panel = view->viewWithTag(QuorvelTutorialViewController::kPanelTag);
    ASSERT_TRUE(panel);
    // The 240 x 300 panel is centred: x = (390 - 240) / 2 = 75 and y = (844 - 300) / 2 = 272,
    // which puts its centre at (75 + 120, 272 + 150) = (195, 422).
    EXPECT_EQ(panel->frame(), (platform::Rect { 75, 272, 240, 300 }));
    EXPECT_EQ(panel->center(), (platform::Point { 195, 422 }));
    // These numbers fit inside the 240-wide panel: 120 is half its width, and the message's 10 +
    // 220 + 10 = 240.
    EXPECT_EQ(view->viewWithTag(QuorvelTutorialViewController::kShakeTag)->center(),
              (platform::Point { 120, 130 }));
    EXPECT_EQ(view->viewWithTag(QuorvelTutorialViewController::kMessageTag)->frame(),
              (platform::Rect { 10, 220, 220, 55 }));
    // The hint spans the width less 10 on each side, 390 - 20 = 370, and its bottom edge at 794 +
    // 30 = 824 sits 20 above the screen's bottom edge at 844.
    EXPECT_EQ(view->viewWithTag(QuorvelTutorialViewController::kHintTag)->frame(),
              (platform::Rect { 10, 794, 370, 30 }));
    // The logo is centred horizontally at half of 390.
    EXPECT_EQ(view->viewWithTag(QuorvelTutorialViewController::kLogoTag)->center(),
              (platform::Point { 195, 120 }));
    auto message = std::dynamic_pointer_cast<platform::Label>(
        view->viewWithTag(QuorvelTutorialViewController::kMessageTag));
    EXPECT_EQ(message->text(), "Shake your mobile to report a bug");
    // Its pictures come from the framework's resource bundle.
    auto logo = std::dynamic_pointer_cast<platform::ImageView>(
        view->viewWithTag(QuorvelTutorialViewController::kLogoTag));
    EXPECT_TRUE(logo->image());
    // Creating the controller and loading its view is enough to set appInstall, the same flag the
    // start checks to decide whether to offer the tutorial again.
    EXPECT_TRUE(defaults().boolForKey(QuorvelStorageKeys::appInstall));
}

}  // namespace
