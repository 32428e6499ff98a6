#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/URLParts.h"

namespace platform {

// Parses and resolves URLs of every form with the transfer library's URL parser (RFC 3986 as that
// parser reads it). Using it loads the library (CurlEntryPoints.cpp); URL tries PlainURLParser first.
class LibraryURLParser {
public:
    // The parts of the absolute URL `text`, or none when it is not one. `text` holds no blanks or
    // control characters (URL::parse refuses those first).
    static std::optional<URLParts> parse(const std::string& text);

    struct Resolved {
        std::string absoluteString;  // written out anew by the library
        URLParts parts;
    };
    // `reference` resolved against the absolute URL `base`; none when the result is not a URL.
    static std::optional<Resolved> resolve(const std::string& reference, const std::string& base);
};

}  // namespace platform
