/*
 * Tests check the review-prompt yearly policy on its own, then StoreReviewController against a
 * real container folder, a fake main bundle and a clock the fixture controls. SetUp points the app
 * container at a fresh temporary folder, writes a bundle whose Info.plist gives the identifier,
 * and installs a clock that returns the fixture's `now`, so a test moves time by assigning `now`.
 * requestAndClose asks for the prompt, reports whether it was shown, and always dismisses it so
 * the next request is not blocked by an open sheet. TearDown clears the controller's static state
 * before restoring the previous container root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/ReviewPromptPolicy.h"
#include "platform/system/ReviewPromptViewController.h"
#include "platform/system/StoreReviewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/TempDirectory.h"

using platform::Date;
using platform::ReviewPromptPolicy;
using platform::StoreReviewController;

namespace {

// Seconds in a day, so day(n) is kStart plus n * 86400 seconds; day(365) is 31,536,000 seconds
// after kStart.
constexpr double kDay = 24 * 60 * 60;
// 2026-01-01 00:00:00 UTC.
constexpr double kStart = 1767225600;

// n may be negative or fractional, which the policy cases use for prompts shown before kStart.
Date day(double n) {
    return Date { kStart + n * kDay };
}

// A main bundle whose Info.plist names `identifier`.
std::filesystem::path makeBundle(const lumaro::testing::TempDirectory& folder,
                                 const std::string& identifier) {
    // create_directories does not fail when the folder exists, and the ofstream truncates, so
    // calling this again for an identifier rewrites its Info.plist.
    auto path = folder / (identifier + ".app");
    std::filesystem::create_directories(path);
    std::ofstream(path / "Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       << "<plist version=\"1.0\"><dict>"
                                       << "<key>CFBundleIdentifier</key><string>" << identifier << "</string>"
                                       << "<key>CFBundleName</key><string>Lumaro</string>"
                                       << "</dict></plist>\n";
    return path;
}

class StoreReviewTest : public ::testing::Test {
protected:
    // Each test gets a container of its own: the prompt's yearly count is kept in a file there.
    void SetUp() override {
        // Kept so TearDown can put the process-wide container root back for other tests.
        previousContainer = platform::AppContainer::root();
        platform::AppContainer::setRoot(folder / "container");
        platform::Bundle::setMainBundlePath(makeBundle(folder, "com.example.first"));
        // The lambda reads `now` on every call, so assignments to `now` later in a test are what
        // the controller sees.
        StoreReviewController::setClock([this] { return now; });
    }
    void TearDown() override {
        StoreReviewController::resetForTesting();
        platform::AppContainer::setRoot(previousContainer);
    }

    // Asks for the prompt and, when it shows, closes it with "Not Now".
    bool requestAndClose() {
        // A prompt counts as shown only if shownCount went up; the call also checks that
        // visibility agrees, then dismisses even when nothing showed.
        std::size_t before = StoreReviewController::shownCount();
        StoreReviewController::requestReview();
        bool shown = StoreReviewController::shownCount() > before;
        EXPECT_EQ(shown, StoreReviewController::isPromptVisible());
        StoreReviewController::dismissPrompt();
        return shown;
    }

    lumaro::testing::TempDirectory folder;
    std::filesystem::path previousContainer;
    Date now = day(0);
};

}  // namespace

// The window is a rolling 365 days: a prompt exactly 365 days old no longer counts, one 364 days
// old still does, and prompts dated after `now` count too.
TEST(ReviewPromptPolicy, AtMostThreeInAnyYear) {
    struct Case {
        const char* name;
        std::vector<Date> shown;
        Date now;
        bool mayShow;
    };
    const std::vector<Case> cases {
        { "never shown", {}, day(0), true },
        { "two in the year", { day(0), day(10) }, day(20), true },
        { "three in the year", { day(0), day(10), day(20) }, day(30), false },
        { "the oldest is a day short of a year old", { day(0), day(10), day(20) }, day(364), false },
        { "the oldest is exactly a year old", { day(0), day(10), day(20) }, day(365), true },
        { "old prompts do not count", { day(-800), day(-400), day(-366), day(0), day(1) }, day(2), true },
        { "dates in the future still count", { day(5), day(6), day(7) }, day(0), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReviewPromptPolicy::mayShow(c.shown, c.now), c.mayShow);
    }
}

// Prompts at days 0, 100 and 200 fill the year, so the request at day 300 is refused while still
// being counted: four requests, three shown.
TEST_F(StoreReviewTest, ShowsThreeTimesAYearPerApplicationAndRemembersIt) {
    EXPECT_TRUE(requestAndClose());
    now = day(100);
    EXPECT_TRUE(requestAndClose());
    now = day(200);
    EXPECT_TRUE(requestAndClose());
    now = day(300);
    EXPECT_FALSE(requestAndClose());
    EXPECT_EQ(StoreReviewController::requestCount(), 4U);
    EXPECT_EQ(StoreReviewController::shownCount(), 3U);

    // Another application has a count of its own.
    platform::Bundle::setMainBundlePath(makeBundle(folder, "com.example.second"));
    // The second bundle identifier starts with no history, so its prompt shows even though the
    // first application has used all three.
    EXPECT_TRUE(requestAndClose());
    platform::Bundle::setMainBundlePath(makeBundle(folder, "com.example.first"));

    // A year after the first prompt, one more may show; the count survives a new process (the
    // settings file, not the application's memory).
    StoreReviewController::resetForTesting();
    StoreReviewController::setClock([this] { return now; });
    // At day 365 the day-0 prompt has left the window, leaving 100 and 200, so one more shows; at
    // day 366 the year holds 100, 200 and 365 again and the prompt is refused.
    now = day(365);
    EXPECT_TRUE(requestAndClose());
    now = day(366);
    EXPECT_FALSE(requestAndClose());
    EXPECT_TRUE(std::filesystem::exists(StoreReviewController::settingsFile()));
}

// No dismissal comes between the two requests, so the second arrives while the sheet is still
// visible: it is counted but not shown.
TEST_F(StoreReviewTest, WhileTheSheetShowsAnotherRequestShowsNothingMore) {
    StoreReviewController::requestReview();
    StoreReviewController::requestReview();
    EXPECT_EQ(StoreReviewController::requestCount(), 2U);
    EXPECT_EQ(StoreReviewController::shownCount(), 1U);
}

TEST_F(StoreReviewTest, SheetHasStarsAndNotNowAboveTheApplication) {
    auto appWindow = platform::Window::create();
    appWindow->makeKeyAndVisible();
    StoreReviewController::requestReview();
    auto prompt = StoreReviewController::visiblePrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->title(), "Enjoying Lumaro?");
    ASSERT_EQ(prompt->starButtons().size(), 5U);
    auto windows = platform::Application::shared().windows();
    // The prompt's window must be last in the application's window list, above the application's
    // own window.
    EXPECT_EQ(windows.back(), prompt->view()->window());
    // The application's key window stays the key window.
    EXPECT_EQ(platform::Application::shared().keyWindow(), appWindow);

    // "Not Now" closes the sheet without a rating.
    auto notNow = prompt->notNowButton();
    // A nullptr target converts the button's bounds into window coordinates, which is what
    // ui_test::tap expects; running the loop until idle lets the tap be handled.
    platform::Rect frame = notNow->convertRectTo(notNow->bounds(), nullptr);
    ui_test::tap({ frame.midX(), frame.midY() });
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(StoreReviewController::isPromptVisible());
    EXPECT_FALSE(StoreReviewController::lastRating().has_value());

    // A star records the rating and closes the sheet.
    now = day(1);
    StoreReviewController::requestReview();
    prompt = StoreReviewController::visiblePrompt();
    ASSERT_NE(prompt, nullptr);
    // Index 3 is the fourth star, so the recorded rating must be 4.
    auto fourth = prompt->starButtons()[3];
    frame = fourth->convertRectTo(fourth->bounds(), nullptr);
    ui_test::tap({ frame.midX(), frame.midY() });
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(StoreReviewController::isPromptVisible());
    EXPECT_EQ(StoreReviewController::lastRating(), 4);
}

TEST_F(StoreReviewTest, AnUnreadableSettingsFileIsSetAsideNotLost) {
    auto file = StoreReviewController::settingsFile();
    std::filesystem::create_directories(file.parent_path());
    // Writing text that is not a property list makes the settings file unreadable; the request
    // must still show the prompt, and the old content must be kept beside it with a .corrupt
    // suffix.
    std::ofstream(file) << "not a property list";
    EXPECT_TRUE(requestAndClose());
    auto aside = file;
    aside += ".corrupt";
    EXPECT_TRUE(std::filesystem::exists(aside));
}
