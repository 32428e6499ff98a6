#pragma once

#include <cstdint>

namespace platform {

// A point or length of media time as a rational number of seconds: `value` / `timescale`. A
// timescale of 0 makes an invalid time.
struct MediaTime {
    std::int64_t value { 0 };
    std::int32_t timescale { 0 };

    static constexpr MediaTime make(std::int64_t value, std::int32_t timescale) {
        return { value, timescale };
    }
    static MediaTime fromSeconds(double seconds, std::int32_t timescale = 600);

    bool isValid() const { return timescale > 0; }
    double seconds() const { return isValid() ? static_cast<double>(value) / timescale : 0; }
    bool operator==(const MediaTime&) const = default;
};

inline MediaTime MediaTime::fromSeconds(double seconds, std::int32_t timescale) {
    return { static_cast<std::int64_t>(seconds * timescale + (seconds < 0 ? -0.5 : 0.5)), timescale };
}

}  // namespace platform
