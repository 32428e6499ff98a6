#pragma once

#include <string>

namespace platform {

// Number texts of floating-point values as the platform's programs print them: the shortest digits that read
// back as the same value, in plain decimal with at least one digit after the point ("1.0", "0.1",
// "37.33233141", "0.0001"), or in exponential form below 1e-4 and above 2^53 (2^24 for single precision)
// with a signed exponent of at least two digits ("1e-05", "1e+16", "1.2345678901234568e+16").
// Infinities are "inf" and "-inf", not-a-number "nan" (or "-nan" with the sign bit set).
std::string describeDouble(double value);
std::string describeFloat(float value);

}  // namespace platform
