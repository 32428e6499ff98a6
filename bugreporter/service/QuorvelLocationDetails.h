#pragma once

#include <optional>
#include <string>

namespace quorvel {

// Where the device is, as a usage session's start carries it; any member may be missing.
struct QuorvelLocationDetails {
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> country;
    std::optional<double> lat;
    std::optional<double> long_;  // "long" is a C++ keyword

    bool operator==(const QuorvelLocationDetails&) const = default;
};

}  // namespace quorvel
