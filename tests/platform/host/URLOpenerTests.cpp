/*
 * Checks how a URL opened through the application is routed. Web links with an http or https
 * scheme and a host become one xdg-open command, with the URL as its only argument. Other links
 * start nothing. The settings URL shows an in-process settings page instead of starting a program.
 * Each test swaps the spawner for a lambda that records every argument vector in `spawned` and
 * reports success, so no program starts. The helper reads the completion's answer after draining
 * the main run loop, and TearDown closes any settings page and resets the opener.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/URLOpener.h"
#include "platform/system/PlatformSettingsViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

using platform::Application;
using platform::DeviceProfile;
using platform::LocationAuthorizationStatus;
using platform::PhotoAuthorizationStatus;
using platform::PlatformSettingsViewController;
using platform::URLOpener;

namespace {

using Argv = std::vector<std::string>;

class URLOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Returning true makes every start look successful, so the false results in the cases come
        // from the opener turning the URL down, not from a failed start.
        URLOpener::install([this](const Argv& argv) {
            spawned.push_back(argv);
            return true;
        });
    }
    void TearDown() override {
        // A settings page left shown by a test that stopped early would otherwise still be in the
        // application's windows for the next test.
        PlatformSettingsViewController::close();
        URLOpener::resetForTesting();
    }

    // Opens through the application, as the game does, and answers what the completion said.
    bool openThroughApplication(const std::string& url) {
        std::optional<bool> result;
        Application::shared().openURL(url, [&result](bool success) { result = success; });
        // The completion is read only after the loop is drained. EXPECT_TRUE catches a completion
        // that never came, and value_or(false) then reports it as a failed open.
        platform::RunLoop::main().runUntilIdle();
        EXPECT_TRUE(result.has_value());
        return result.value_or(false);
    }

    // Every argument vector handed to the spawner, in call order; tests that check case by case
    // clear it first.
    std::vector<Argv> spawned;
};

}  // namespace

TEST_F(URLOpenerTest, WebLinksGoToTheDesktopOpenerAsOneArgument) {
    struct Case {
        std::string url;
        bool opened;
    };
    // Scheme letters may be upper case, as in HTTPS. A URL with an empty host, a leading dash, no
    // scheme or a scheme other than http or https is turned down.
    const std::vector<Case> cases {
        { "https://x", true },
        { "http://example.com/app/id123?action=write-review", true },
        // Shell metacharacters stay inside the one argument.
        { "https://example.com/a;b&c=$(touch%20pwned)'\"", true },
        { "HTTPS://Example.com/upper", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ftp://example.com/", false },
        { "https://", false },
        { "not a url", false },
        { "-https://x", false },
    };
    // One capture spans the whole loop and its messages add up, so each case checks only that its
    // own "Open URL <url>:" line is somewhere in the log.
    platform::OutputCapture capture;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        spawned.clear();
        EXPECT_EQ(openThroughApplication(c.url), c.opened);
        if (c.opened) {
            // The URL must arrive unchanged as the second element, one argument whatever
            // characters it holds.
            EXPECT_EQ(spawned, (std::vector<Argv> { { "xdg-open", c.url } }));
        } else {
            EXPECT_TRUE(spawned.empty());
        }
        // Refused URLs are logged too, not only opened ones.
        EXPECT_NE(capture.logMessages().find("Open URL " + c.url + ":"), std::string::npos);
    }
    // Every request is also kept by the application.
    EXPECT_EQ(Application::shared().openedURLs().size(), cases.size());
}

TEST_F(URLOpenerTest, WithoutASpawnerTheCommandIsRecordedButNothingStarts) {
    // With an empty spawner, the command is still built and recorded, but the open reports failure
    // because nothing could start.
    URLOpener::install({});
    EXPECT_FALSE(openThroughApplication("https://example.com/"));
    EXPECT_EQ(URLOpener::commands(), (std::vector<Argv> { { "xdg-open", "https://example.com/" } }));
}

TEST_F(URLOpenerTest, RealSpawnerNeedsTheOpenerOnPath) {
    EXPECT_TRUE(URLOpener::isOnPath("sh"));
    EXPECT_FALSE(URLOpener::isOnPath("no-such-program-anywhere"));
    // isOnPath takes a bare program name, so a name with a slash reports false.
    EXPECT_FALSE(URLOpener::isOnPath("/bin/sh"));  // names, not paths
    EXPECT_FALSE(URLOpener::spawnDetached({ "no-such-program-anywhere", "https://x" }));
}

TEST_F(URLOpenerTest, SettingsURLShowsThePlatformSettingsPageWithWorkingSwitches) {
    // Photos start Denied and location NotDetermined, so each toggle below gives a visible change.
    DeviceProfile::update([](DeviceProfile& profile) {
        profile.photoLibrary.authorization = PhotoAuthorizationStatus::Denied;
        profile.location.authorization = LocationAuthorizationStatus::NotDetermined;
    });
    auto appWindow = platform::Window::create();
    // An app window comes first, so the test can check that the settings page's window goes after
    // it and that this window is last again after the close.
    appWindow->makeKeyAndVisible();

    // The settings URL succeeds without calling the spawner.
    EXPECT_TRUE(openThroughApplication(URLOpener::settingsURL));
    EXPECT_TRUE(spawned.empty());
    auto page = PlatformSettingsViewController::shown();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isViewLoaded());
    EXPECT_EQ(Application::shared().windows().back(), page->view()->window());

    // From Denied, toggling photos gives Authorized; from NotDetermined, toggling location gives
    // AuthorizedWhenInUse; a second photo toggle goes back to Denied. Each switch writes straight
    // into the current device profile.
    page->togglePhotos();
    page->toggleLocation();
    EXPECT_EQ(DeviceProfile::current().photoLibrary.authorization, PhotoAuthorizationStatus::Authorized);
    EXPECT_EQ(DeviceProfile::current().location.authorization,
              LocationAuthorizationStatus::AuthorizedWhenInUse);
    page->togglePhotos();
    EXPECT_EQ(DeviceProfile::current().photoLibrary.authorization, PhotoAuthorizationStatus::Denied);

    PlatformSettingsViewController::close();
    // Drained before the checks, so any work the close queued has run.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(PlatformSettingsViewController::shown(), nullptr);
    EXPECT_EQ(Application::shared().windows().back(), appWindow);
}
