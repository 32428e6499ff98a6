/*
 * Implements the rating prompt with all of its process-wide state in one static ReviewState: the
 * counters, an optional test clock, and the open sheet's window and controller. requestReview
 * reads the settings property list and keeps this application's prompt dates that are still within
 * the policy's period. If another prompt is allowed, it writes those dates back with now appended
 * and opens the sheet in a system window. The sheet's buttons lead to rate, which stores a clamped
 * star count and closes the sheet, or to dismissPrompt, which only closes it. Settings are read
 * afresh on every call.
 */
#include "platform/system/StoreReviewController.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/ApplicationName.h"
#include "platform/system/ReviewPromptPolicy.h"
#include "platform/system/ReviewPromptViewController.h"
#include "platform/system/SystemWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Above the application's windows and the platform's settings page.
constexpr WindowLevel kPromptWindowLevel = windowLevelAlert + 20;
constexpr const char* kPromptDatesKey = "PromptDates";
constexpr const char* kLastRatingKey = "LastRating";

// requests counts every call, including those that show nothing; shown counts only the calls that
// opened the sheet.
struct ReviewState {
    std::size_t requests { 0 };
    std::size_t shown { 0 };
    StoreReviewController::Clock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<ReviewPromptViewController> prompt;
};

// A function-local static, created on first use.
ReviewState& state() {
    static ReviewState review;
    return review;
}

// Uses the bundle identifier when there is a main bundle with a non-empty one, and the display
// name otherwise.
std::string applicationKey() {
    auto bundle = Bundle::main();
    auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
    return identifier && !identifier->empty() ? *identifier : applicationDisplayName();
}

// The whole settings file; empty when there is none. A file that cannot be read is set aside, so
// that what it holds is not lost, and the platform starts again from nothing.
PlistDictionary readSettings() {
    auto file = StoreReviewController::settingsFile();
    std::error_code error;
    // A missing file, or an error while checking for it, reads as empty settings and nothing is
    // renamed.
    if (!std::filesystem::exists(file, error)) {
        return {};
    }
    auto read = PropertyList::readFile(file);
    // A file that reads but does not hold a dictionary at the top is also set aside.
    if (read && read.value().dictionary()) {
        return *read.value().dictionary();
    }
    auto aside = file;
    aside += ".corrupt";
    // A failed rename is reported only through the error code, which is then ignored; the line is
    // logged either way.
    std::filesystem::rename(file, aside, error);
    log::linef("The rating-prompt settings %s could not be read; set aside as %s", file.c_str(),
               aside.c_str());
    return {};
}

void writeSettings(const PlistDictionary& settings) {
    auto file = StoreReviewController::settingsFile();
    std::error_code error;
    // Creates the parent directories first. A failure there shows up as a failed write in the log.
    // Mode 0600 limits the file to its owner.
    std::filesystem::create_directories(file.parent_path(), error);
    auto written = PropertyList::writeFile(PlistValue(settings), file, 0600);
    if (!written) {
        log::linef("The rating-prompt settings could not be written: %s", written.error().message.c_str());
    }
}

PlistDictionary applicationEntry(const PlistDictionary& settings) {
    auto found = settings.find(applicationKey());
    // An entry that is not a dictionary reads as empty, and the next write replaces it.
    if (found != settings.end() && found->second.dictionary()) {
        return *found->second.dictionary();
    }
    return {};
}

std::vector<Date> promptDates(const PlistDictionary& entry) {
    std::vector<Date> dates;
    auto found = entry.find(kPromptDatesKey);
    if (found == entry.end() || !found->second.array()) {
        return dates;
    }
    for (const auto& value : *found->second.array()) {
        // Elements that are not dates are skipped.
        if (auto date = value.date()) {
            dates.push_back(*date);
        }
    }
    return dates;
}

Date currentDate() {
    const auto& clock = state().clock;
    return clock ? clock() : Date::now();
}

void showPrompt() {
    auto prompt = ReviewPromptViewController::create(applicationDisplayName());
    state().window = SystemWindow::show(prompt, kPromptWindowLevel);
    state().prompt = prompt;
}

void closePrompt() {
    // The state is cleared before closing, so isPromptVisible turns false at once.
    // SystemWindow::close keeps the window alive until the run loop turns, because a button on the
    // sheet may still be mid-touch.
    auto window = std::move(state().window);
    state().window.reset();
    state().prompt.reset();
    SystemWindow::close(window);
}

}  // namespace

void StoreReviewController::requestReview() {
    assertMainThread();
    // Counted before any check, so requests made while the sheet is up or over the limit still
    // count.
    ++state().requests;
    // No second sheet is opened while one is visible, and no date is recorded.
    if (isPromptVisible()) {
        return;
    }
    Date now = currentDate();
    PlistDictionary settings = readSettings();
    PlistDictionary entry = applicationEntry(settings);
    // Stale dates are dropped here, so the file keeps only dates within the period. For example,
    // with prompts 400, 200 and 10 days ago, two remain, a prompt is allowed and three dates are
    // stored.
    std::vector<Date> dates = ReviewPromptPolicy::recent(promptDates(entry), now);
    if (!ReviewPromptPolicy::mayShow(dates, now)) {
        return;
    }
    // The date is recorded before the sheet shows, so it counts even if the sheet is dismissed
    // without a rating.
    dates.push_back(now);
    PlistArray stored;
    for (const Date& date : dates) {
        stored.emplace_back(date);
    }
    entry[kPromptDatesKey] = PlistValue(std::move(stored));
    settings[applicationKey()] = PlistValue(std::move(entry));
    writeSettings(settings);
    ++state().shown;
    showPrompt();
}

std::size_t StoreReviewController::requestCount() {
    return state().requests;
}

std::size_t StoreReviewController::shownCount() {
    return state().shown;
}

bool StoreReviewController::isPromptVisible() {
    // A window that exists but is hidden does not count as a visible prompt.
    return state().window != nullptr && !state().window->isHidden();
}

std::shared_ptr<ReviewPromptViewController> StoreReviewController::visiblePrompt() {
    return isPromptVisible() ? state().prompt : nullptr;
}

std::optional<int> StoreReviewController::lastRating() {
    PlistDictionary entry = applicationEntry(readSettings());
    auto found = entry.find(kLastRatingKey);
    if (found == entry.end()) {
        return std::nullopt;
    }
    // A value that is not an integer gives no rating.
    if (auto stars = found->second.integer()) {
        return static_cast<int>(*stars);
    }
    return std::nullopt;
}

void StoreReviewController::rate(int stars) {
    assertMainThread();
    // Does nothing unless the sheet is up, so a stray call after it closed writes nothing.
    if (!isPromptVisible()) {
        return;
    }
    PlistDictionary settings = readSettings();
    PlistDictionary entry = applicationEntry(settings);
    // The rating is clamped into 1 to 5: 0 is stored as 1 and 9 as 5.
    entry[kLastRatingKey] = PlistValue(static_cast<std::int64_t>(std::clamp(stars, 1, 5)));
    settings[applicationKey()] = PlistValue(std::move(entry));
    writeSettings(settings);
    closePrompt();
}

void StoreReviewController::dismissPrompt() {
    assertMainThread();
    closePrompt();
}

void StoreReviewController::setClock(Clock clock) {
    state().clock = std::move(clock);
}

std::filesystem::path StoreReviewController::settingsFile() {
    return AppContainer::library() / "PlatformSettings" / "StoreReview.plist";
}

// The settings file is left untouched.
void StoreReviewController::resetForTesting() {
    closePrompt();
    state().requests = 0;
    state().shown = 0;
    state().clock = nullptr;
}

}  // namespace platform
