#pragma once

#include <optional>
#include <string_view>

#include "platform/net/URLParts.h"

namespace platform {

// Parses the plain forms of absolute URL that a launch makes (the bundle's "file:///" URLs, the
// service's "http(s)://" endpoint) without loading the transfer library, giving exactly the parts that
// LibraryURLParser gives for them:
//   "http" | "https" "://" host [":" port] [path] ["?" query] ["#" fragment]
//   "file" ":///" path-without-the-first-slash ["?" query] ["#" fragment]
// where the scheme is written in lower case; a file path does not start with a drive letter ("/c:"); the host
// is a lower-case name that starts with a letter or an IPv4 address in its usual four-number form; the port
// is 1-65535 without leading zeros; the path has no "." or ".." segments; the query and fragment are not
// empty; and every character is unreserved, a sub-delimiter, ":", "@", "/" (with "?" in the query and
// fragment) or a percent escape of two hex digits that does not stand for a control character. Any other text
// gives none, and is then for LibraryURLParser to read: these forms are those for which both are known to
// agree (the parsers' test and fuzz target compare them), so this parser never normalises anything.
class PlainURLParser {
public:
    static std::optional<URLParts> parse(std::string_view text);
};

}  // namespace platform
