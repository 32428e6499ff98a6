#pragma once

#include <vector>

#include "platform/foundation/PlistValue.h"

namespace platform {

// When the platform shows the rating prompt that an application asks for: at most three times in
// any 365 days per application. A prompt shown exactly 365 days ago no longer counts; one dated in
// the future (the clock was set back) still does.
struct ReviewPromptPolicy {
    static constexpr int maxPrompts = 3;
    static constexpr double periodSeconds = 365.0 * 24 * 60 * 60;

    // The dates of `shown` that still count at `now`.
    static std::vector<Date> recent(const std::vector<Date>& shown, Date now);
    // Whether a prompt may be shown at `now`, after prompts shown at `shown` (any order).
    static bool mayShow(const std::vector<Date>& shown, Date now);
};

}  // namespace platform
