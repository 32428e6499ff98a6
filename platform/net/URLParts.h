#pragma once

#include <optional>
#include <string>

namespace platform {

// The components of a parsed URL, as URL gives them (URL.h says what each holds).
struct URLParts {
    std::string scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string percentEncodedPath;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool operator==(const URLParts&) const = default;
};

}  // namespace platform
