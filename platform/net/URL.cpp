/*
 * Turns text into URL values and back into encoded text. parse refuses empty text or text with
 * forbidden bytes, tries the plain parser, then the library parser, and keeps the input text as
 * the absolute string. Resolving against a base always goes through the library parser, which
 * writes a new absolute string.
 */
#include "platform/net/URL.h"

#include "platform/net/LibraryURLParser.h"
#include "platform/net/PlainURLParser.h"

namespace platform {

namespace {

// Stops at the first byte at or below 0x20 or at or above 0x7f, so "a b" (space, 0x20) and any
// UTF-8 byte are refused; empty text gives false.
bool hasForbiddenCharacters(std::string_view text) {
    for (unsigned char c : text) {
        // Blanks, control characters and bytes beyond ASCII are not URL characters.
        if (c <= 0x20 || c >= 0x7f) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
    // Only this overload refuses empty text; the resolving one hands an empty reference to the
    // resolver.
    if (text.empty() || hasForbiddenCharacters(text)) {
        return std::nullopt;
    }
    std::string owned(text);
    auto parts = PlainURLParser::parse(text);
    if (!parts) {
        parts = LibraryURLParser::parse(owned);
    }
    if (!parts) {
        return std::nullopt;
    }
    return URL(std::move(owned), std::move(*parts));
}

std::optional<URL> URL::parse(std::string_view reference, const URL& base) {
    if (hasForbiddenCharacters(reference)) {
        return std::nullopt;
    }
    auto resolved = LibraryURLParser::resolve(std::string(reference), base.m_absoluteString);
    if (!resolved) {
        return std::nullopt;
    }
    return URL(std::move(resolved->absoluteString), std::move(resolved->parts));
}

std::optional<int> URL::portOrDefault() const {
    if (port()) {
        return port();
    }
    if (scheme() == "https") {
        return 443;
    }
    if (scheme() == "http") {
        return 80;
    }
    return std::nullopt;
}

URL URL::fileURL(const std::filesystem::path& path) {
    std::error_code ignored;
    // The error_code form does not throw; on failure it yields an empty path, and the given path
    // is then used as it is.
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    if (absolute.empty()) {
        absolute = path;
    }
    // Always parses: the text is "file://" and an encoded absolute path.
    return *parse("file://" + percentEncode(absolute.string(), "/"));
}

// Each byte outside the plain set becomes three characters, a space becoming "%20"; fileURL passes
// "/" so path separators stay as they are.
std::string URL::percentEncode(std::string_view text, std::string_view alsoPlain) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~' || alsoPlain.find(c) != std::string_view::npos;
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4U];
            out += kHex[byte & 0x0FU];
        }
    }
    return out;
}

}  // namespace platform
