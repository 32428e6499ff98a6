/*
 * Turns a floating-point value into its shortest round-trip text. std::to_chars in scientific form
 * gives the digits and the power of ten, and the code then lays them out as plain decimal or as
 * exponential text. For example, 1234.5 comes out as "1.2345e+03": its digits are "12345" and its
 * exponent is 3.
 */
#include "platform/foundation/DoubleDescription.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

template <typename T>
std::string describe(T value, T exponentialAbove) {
    if (std::isnan(value)) {
        // Not-a-number, infinity and zero are handled before to_chars, because the digit handling
        // below needs at least one significant digit and a finite exponent.
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    if (value == 0) {
        return std::signbit(value) ? "-0.0" : "0.0";
    }

    // Shortest round-trip digits, as d.ddde±XX.
    std::array<char, 64> buffer {};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const bool negative = scientific.front() == '-';
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    const int exponent =
        std::atoi(std::string(scientific.substr(e + 1)).c_str());  // value = d.ddd × 10^exponent

    std::string out = negative ? "-" : "";
    // Exponential form applies below 1e-4 (1e-5 gives "1e-05") and above the limit. The limit is
    // only exceeded strictly, so 2^53 itself prints in plain form.
    if (exponent < -4 || std::fabs(value) > exponentialAbove) {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) {
            out += '0';
        }
        out += std::to_string(magnitude);
        return out;
    }
    if (exponent < 0) {
        out += "0.";
        // Here the exponent is from -1 to -4, and one fewer zeros go after the point. For example,
        // 0.001 has exponent -3, so it becomes "0." + "00" + "1".
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) {
        out += digits;
        // The whole number is padded with zeros and given ".0". For example, 100 has digits "1"
        // and exponent 3, so "1" + "00" + ".0" gives "100.0".
        out.append(integerDigits - digits.size(), '0');
        out += ".0";
    } else {
        out += digits.substr(0, integerDigits);
        out += '.';
        out += digits.substr(integerDigits);
    }
    return out;
}

}  // namespace

std::string describeDouble(double value) {
    return describe(value, 0x1.0p53);
}

std::string describeFloat(float value) {
    return describe(value, 0x1.0p24f);
}

}  // namespace platform
