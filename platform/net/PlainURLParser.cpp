#include "platform/net/PlainURLParser.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/HexDigit.h"

namespace platform {

namespace {

// Longer names and texts are rare enough to be left to the general parser, with its own limits.
constexpr std::size_t kLongestHost = 253;
constexpr std::size_t kLongestText = 65536;

bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Unreserved characters, sub-delimiters, ":" and "@": what a path segment, a query and a fragment
// may hold as written.
bool isPathCharacter(char c) {
    return isLower(c) || (c >= 'A' && c <= 'Z') || isDigit(c) ||
           std::string_view("-._~!$&'()*+,;=:@").find(c) != std::string_view::npos;
}

// Checks that `text` holds only path characters, the characters of `alsoPlain` and escapes that do not
// stand for control characters; adds the decoded text to `decoded` when given.
bool readComponent(std::string_view text, std::string_view alsoPlain, std::string* decoded) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) {
                return false;
            }
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return false;
            }
            const int value = high * 16 + low;
            if (value < 0x20 || value == 0x7f) {
                return false;
            }
            if (decoded) {
                decoded->push_back(static_cast<char>(value));
            }
            i += 2;
        } else if (isPathCharacter(c) || alsoPlain.find(c) != std::string_view::npos) {
            if (decoded) {
                decoded->push_back(c);
            }
        } else {
            return false;
        }
    }
    return true;
}

// A segment "." or "..", written or escaped: the general parser removes those.
bool hasDotSegment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        std::string_view segment = path.substr(start, end - start);
        int dots = 0;
        while (!segment.empty()) {
            if (segment.front() == '.') {
                segment.remove_prefix(1);
            } else if (segment.size() >= 3 && segment[0] == '%' && segment[1] == '2' &&
                       (segment[2] == 'e' || segment[2] == 'E')) {
                segment.remove_prefix(3);
            } else {
                break;
            }
            ++dots;
        }
        if (segment.empty() && (dots == 1 || dots == 2)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Four decimal numbers of 0-255 without leading zeros, joined by dots.
bool isPlainIPv4Address(std::string_view host) {
    for (int part = 0; part < 4; ++part) {
        std::size_t digits = 0;
        int value = 0;
        while (digits < host.size() && isDigit(host[digits])) {
            value = value * 10 + (host[digits] - '0');
            ++digits;
            if (digits > 3) {
                return false;
            }
        }
        if (digits == 0 || value > 255 || (digits > 1 && host[0] == '0')) {
            return false;
        }
        host.remove_prefix(digits);
        if (part < 3) {
            if (host.empty() || host.front() != '.') {
                return false;
            }
            host.remove_prefix(1);
        }
    }
    return host.empty();
}

// A lower-case name that starts with a letter, or an IPv4 address.
bool isPlainHost(std::string_view host) {
    if (host.empty() || host.size() > kLongestHost) {
        return false;
    }
    if (!isLower(host.front())) {
        return isPlainIPv4Address(host);
    }
    for (const char c : host) {
        if (!isLower(c) && !isDigit(c) && c != '-' && c != '.' && c != '_') {
            return false;
        }
    }
    return true;
}

std::optional<int> plainPort(std::string_view digits) {
    if (digits.empty() || digits.size() > 5 || digits.front() == '0') {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : digits) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value > 65535) {
        return std::nullopt;
    }
    return value;
}

// Splits `text` at the first `separator`: the part after it, which must not be empty, or none when there is
// no separator; `text` keeps the part before. False when the part after is empty.
bool splitOff(std::string_view& text, char separator, std::optional<std::string>& after) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) {
        return true;
    }
    if (at + 1 == text.size()) {
        return false;
    }
    after = std::string(text.substr(at + 1));
    text = text.substr(0, at);
    return true;
}

}  // namespace

std::optional<URLParts> PlainURLParser::parse(std::string_view text) {
    if (text.size() > kLongestText) {
        return std::nullopt;
    }
    URLParts parts;
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    parts.scheme = std::string(text.substr(0, schemeEnd));
    const bool isFile = parts.scheme == "file";
    if (!isFile && parts.scheme != "http" && parts.scheme != "https") {
        return std::nullopt;
    }
    std::string_view rest = text.substr(schemeEnd + 3);
    if (!splitOff(rest, '#', parts.fragment) || !splitOff(rest, '?', parts.query)) {
        return std::nullopt;
    }
    const std::size_t pathStart = std::min(rest.find('/'), rest.size());
    const std::string_view authority = rest.substr(0, pathStart);
    std::string_view path = rest.substr(pathStart);
    if (isFile) {
        // A path that starts with a drive letter ("/c:") is not a path of this platform's files.
        const bool driveLetter =
            path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[1])) != 0 && path[2] == ':';
        if (!authority.empty() || path.empty() || driveLetter) {
            return std::nullopt;
        }
    } else {
        const std::size_t colon = authority.find(':');
        const std::string_view host = authority.substr(0, colon);
        if (!isPlainHost(host)) {
            return std::nullopt;
        }
        parts.host = std::string(host);
        if (colon != std::string_view::npos) {
            parts.port = plainPort(authority.substr(colon + 1));
            if (!parts.port) {
                return std::nullopt;
            }
        }
        if (path.empty()) {
            path = "/";
        }
    }
    if (!readComponent(path, "/", &parts.path) || hasDotSegment(path)) {
        return std::nullopt;
    }
    parts.percentEncodedPath = std::string(path);
    constexpr std::string_view kQueryAlsoPlain = "/?";
    if ((parts.query && !readComponent(*parts.query, kQueryAlsoPlain, nullptr)) ||
        (parts.fragment && !readComponent(*parts.fragment, kQueryAlsoPlain, nullptr))) {
        return std::nullopt;
    }
    return parts;
}

}  // namespace platform
