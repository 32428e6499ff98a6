/*
 * Tests the photo-library extension: how each authorization status is routed to the denied action
 * or the granted action, when and on which thread those actions run, that an unknown status ends
 * the process, and the buttons of the access-denied alert. Each test starts with a reset photo
 * library. The fixture counts the actions and notes whether one ran off the main thread.
 * settleAnswers() drains the main run loop and the global queue in turn, so asynchronous answers
 * arrive before the checks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bugreporter/PhotoLibraryExtension.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/host/URLOpener.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertAction.h"
#include "tests/bugreporter/QuorvelScreenFixture.h"

using platform::PhotoAuthorizationStatus;
using platform::PhotoLibrary;
using quorvel::PhotoLibraryExtension;

namespace {

class PhotoLibraryExtensionTest : public quorvel_test::QuorvelScreenFixture {
protected:
    void SetUp() override {
        QuorvelScreenFixture::SetUp();
        // Runs after the base SetUp so that a status set by one test does not carry over into the
        // next.
        PhotoLibrary::resetForTesting();
    }

    // Runs execute with actions that count (and note whether they ran on the main thread).
    void execute() {
        PhotoLibraryExtension::execute(
            [this] {
                ++denied;
                // Each run overwrites the flag, so it records the thread of the last action run.
                offMain = std::this_thread::get_id() != mainThread;
            },
            [this] {
                ++granted;
                offMain = std::this_thread::get_id() != mainThread;
            });
    }

    // Lets the platform's answers arrive and run.
    static void settleAnswers() {
        // Alternating three times lets work that one side hands to the other also run before the
        // test checks.
        for (int i = 0; i < 3; ++i) {
            platform::RunLoop::main().runUntilIdle();
            platform::DispatchQueue::waitUntilGlobalQueueIsIdle(10);
        }
    }

    // Initialized when the fixture is constructed on the test thread, which is the main thread.
    const std::thread::id mainThread = std::this_thread::get_id();
    // Atomic because, in the undecided case, the actions run on another thread.
    std::atomic<int> denied { 0 };
    std::atomic<int> granted { 0 };
    std::atomic<bool> offMain { false };
};

TEST_F(PhotoLibraryExtensionTest, EachDecidedStatusRunsItsActionWithinTheCall) {
    struct Case {
        PhotoAuthorizationStatus status;
        int denied;
        int granted;
    };
    const Case cases[] = {
        { PhotoAuthorizationStatus::Restricted, 1, 0 },
        { PhotoAuthorizationStatus::Denied, 1, 0 },
        { PhotoAuthorizationStatus::Authorized, 0, 1 },
        // Limited access runs neither action.
        { PhotoAuthorizationStatus::Limited, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        PhotoLibrary::setAuthorizationStatus(c.status);
        denied = 0;
        // offMain is not reset, so the check at the end of each case also covers every earlier
        // case.
        granted = 0;
        execute();
        EXPECT_EQ(denied, c.denied);
        EXPECT_EQ(granted, c.granted);
        // Checking again after settling shows whether either action ran a second time, late.
        settleAnswers();
        EXPECT_EQ(denied, c.denied);
        EXPECT_EQ(granted, c.granted);
        EXPECT_FALSE(offMain);
    }
}

TEST_F(PhotoLibraryExtensionTest, AnUndecidedStatusAsksUntilTheAnswerIsDecidedThenRunsOnTheAnswersQueue) {
    // No window on screen: the platform takes its answers from the device profile, in order.
    auto profile = platform::DeviceProfile::current();
    profile.photoLibrary.authorization = PhotoAuthorizationStatus::NotDetermined;
    // The first request answers NotDetermined again, so the extension has to ask a second time
    // before Authorized arrives; granted then runs once.
    profile.photoLibrary.requestAnswers = { PhotoAuthorizationStatus::NotDetermined,
                                            PhotoAuthorizationStatus::Authorized };
    platform::DeviceProfile::setCurrent(profile);
    PhotoLibrary::setAuthorizationStatus(PhotoAuthorizationStatus::NotDetermined);

    execute();
    EXPECT_EQ(granted, 0);  // nothing within the call
    settleAnswers();
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(denied, 0);
    // The granted action ran on the queue where the answer arrived, not on the main thread.
    EXPECT_TRUE(offMain);
    EXPECT_EQ(PhotoLibrary::authorizationStatus(), PhotoAuthorizationStatus::Authorized);
}

TEST_F(PhotoLibraryExtensionTest, AnUnknownStatusEndsTheProcessWithItsMessage) {
    // The threadsafe style re-runs the test binary for the child, which death tests need when
    // other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 7 is outside the enum's listed cases; the expected message is matched as a regular
    // expression against the child's output.
    EXPECT_DEATH(PhotoLibraryExtension::apply(
                     static_cast<PhotoAuthorizationStatus>(7), [] {}, [] {}),
                 "PHPhotoLibrary::execute - \"Unknown case\"");
}

TEST_F(PhotoLibraryExtensionTest, TheAccessDeniedAlertOffersCancelThenSettingsWhichOpensTheSettingsPage) {
    showRoot();
    PhotoLibraryExtension::showAccessDeniedAlert(root);
    // The alert is not yet there right after the call; settle() lets the main queue present it.
    EXPECT_EQ(alertOver(*root), nullptr);  // presented from the main queue, after the call
    settle();
    auto alert = alertOver(*root);
    ASSERT_TRUE(alert);
    EXPECT_FALSE(alert->title());
    EXPECT_EQ(alert->message(), PhotoLibraryExtension::accessDeniedMessage);
    ASSERT_EQ(alert->actions().size(), 2U);
    EXPECT_EQ(alert->actions()[0]->title(), "Cancel");
    EXPECT_EQ(alert->actions()[0]->style(), platform::AlertActionStyle::cancel);
    EXPECT_EQ(alert->actions()[1]->title(), "Settings");
    EXPECT_EQ(alert->actions()[1]->style(), platform::AlertActionStyle::defaultStyle);

    // URLs are counted before the tap so the test can show that Cancel opens nothing.
    const auto opened = platform::Application::shared().openedURLs().size();
    ASSERT_TRUE(driver.tap(driver.findByText("Cancel")));
    settle();
    EXPECT_EQ(alertOver(*root), nullptr);
    EXPECT_EQ(platform::Application::shared().openedURLs().size(), opened);

    // Shown a second time because Cancel dismissed the first alert.
    PhotoLibraryExtension::showAccessDeniedAlert(root);
    settle();
    ASSERT_TRUE(driver.tap(driver.findByText("Settings")));
    settle();
    ASSERT_EQ(platform::Application::shared().openedURLs().size(), opened + 1);
    EXPECT_EQ(platform::Application::shared().openedURLs().back(), platform::URLOpener::settingsURL);
}

}  // namespace
