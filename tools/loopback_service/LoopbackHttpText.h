#pragma once

#include <string>
#include <string_view>

// Small text rules of HTTP and MIME headers, shared by the loopback service's readers.
namespace lumaro::testing::http_text {

// ASCII lowercase (header names and media types compare without case).
std::string lowercased(std::string_view text);
// The text without leading and trailing spaces and tabs.
std::string_view trimmed(std::string_view text);
// A visible ASCII character that is not a separator, and a non-empty run of them.
bool isTokenCharacter(unsigned char c);
bool isToken(std::string_view text);

}  // namespace lumaro::testing::http_text
