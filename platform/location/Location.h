#pragma once

namespace platform {

// A position on the earth, in degrees (WGS 84). A location made without coordinates is at 0/0.
struct Location {
    double latitude { 0 };
    double longitude { 0 };

    bool operator==(const Location&) const = default;
};

}  // namespace platform
