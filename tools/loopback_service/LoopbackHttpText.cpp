/*
 * Text helpers for the HTTP reader: ASCII lowercasing, trimming of spaces and tabs, and the token
 * check used for methods and header names.
 */
#include "tools/loopback_service/LoopbackHttpText.h"

#include <algorithm>
#include <cctype>

namespace lumaro::testing::http_text {

std::string lowercased(std::string_view text) {
    std::string result(text);
    // Converting through unsigned char keeps tolower defined for bytes above 0x7f.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // " \tab \t" gives "ab"; a value of only blanks gives an empty view.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool isTokenCharacter(unsigned char c) {
    static const std::string_view kSeparators = "()<>@,;:\\\"/[]?={} \t";
    // Visible ASCII outside the separator list, so "Content-Length" is a token, while "a b" and
    // "x:y" are not.
    return c > 0x20 && c < 0x7f && kSeparators.find(static_cast<char>(c)) == std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return isTokenCharacter(static_cast<unsigned char>(c));
    });
}

}  // namespace lumaro::testing::http_text
