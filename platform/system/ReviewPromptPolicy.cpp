/*
 * Keeps the shown dates that fall less than periodSeconds before now, then allows a prompt while
 * fewer than maxPrompts remain. The input needn't be sorted, and a duplicate date counts once for
 * each copy.
 */
#include "platform/system/ReviewPromptPolicy.h"

namespace platform {

std::vector<Date> ReviewPromptPolicy::recent(const std::vector<Date>& shown, Date now) {
    std::vector<Date> kept;
    for (const Date& date : shown) {
        if (now.secondsSince1970 - date.secondsSince1970 < periodSeconds) {
            kept.push_back(date);
        }
    }
    return kept;
}

bool ReviewPromptPolicy::mayShow(const std::vector<Date>& shown, Date now) {
    return recent(shown, now).size() < static_cast<std::size_t>(maxPrompts);
}

}  // namespace platform
