#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/PlistValue.h"

namespace platform {

class ReviewPromptViewController;

// The platform's rating prompt. An application asks for it with requestReview(); the platform
// decides whether to show it (ReviewPromptPolicy: at most three times in 365 days per application)
// and remembers the prompts it showed in its own settings file, apart from the application's user
// defaults. When shown, it is the platform's small sheet in a window of its own above the
// application: "Enjoying <name>?", five stars to tap and "Not Now"; a star records the rating and
// closes the sheet, "Not Now" closes it. Nothing is reported to the application.
//
// Main thread only.
class StoreReviewController {
public:
    static void requestReview();

    // For tests and the host: requests and prompts shown in this process, and the sheet.
    static std::size_t requestCount();
    static std::size_t shownCount();
    static bool isPromptVisible();
    static std::shared_ptr<ReviewPromptViewController> visiblePrompt();
    // The stars last given to this application (1 to 5), from the settings file.
    static std::optional<int> lastRating();

    // What the sheet's buttons do.
    static void rate(int stars);
    static void dismissPrompt();

    // The clock the policy reads (the real clock unless a test sets one; none: the real clock).
    using Clock = std::function<Date()>;
    static void setClock(Clock clock);

    // The platform's settings file of rating prompts: "Library/PlatformSettings/StoreReview.plist" in
    // the container, a dictionary by bundle identifier.
    static std::filesystem::path settingsFile();

    // Closes the sheet and forgets the counts (not the settings file).
    static void resetForTesting();

    StoreReviewController() = delete;
};

}  // namespace platform
