#pragma once

#include <string>
#include <variant>

#include "platform/net/URL.h"

namespace platform {

// One thing to share: a text or a URL.
using ActivityItem = std::variant<std::string, URL>;

// The item as a line of text (a URL as its absolute string).
inline std::string activityItemText(const ActivityItem& item) {
    if (const auto* url = std::get_if<URL>(&item)) {
        return url->absoluteString();
    }
    return std::get<std::string>(item);
}

}  // namespace platform
