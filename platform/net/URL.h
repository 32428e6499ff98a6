#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/URLParts.h"

namespace platform {

// An absolute URL, parsed once (RFC 3986, as the transfer library's URL parser reads it; the plain forms
// a launch makes are read without loading that library: PlainURLParser). Values are immutable.
//
// The text keeps its form: absoluteString() is the text that was parsed, and only a URL resolved
// against a base is written out anew. Component reads: path() is
// percent-decoded, query() and fragment() are as written, port() is the port the text names (none
// when it names none).
class URL {
public:
    // The URL of `text`, or none when the text is not an absolute URL (no scheme, blanks or control
    // characters, a malformed host or port).
    static std::optional<URL> parse(std::string_view text);
    // `reference` (a full URL, an absolute path, or a relative path, query or fragment) resolved
    // against `base`; none when the result is not a URL.
    static std::optional<URL> parse(std::string_view reference, const URL& base);
    // A "file" URL for a local path, made absolute against the current folder; bytes outside the
    // unreserved set are percent-encoded.
    static URL fileURL(const std::filesystem::path& path);
    // `text` with every byte percent-encoded ("%2F", upper-case hex) except ASCII letters, digits,
    // "-._~" and the characters of `alsoPlain`.
    static std::string percentEncode(std::string_view text, std::string_view alsoPlain = {});

    const std::string& absoluteString() const { return m_absoluteString; }
    // Lowercase, without the colon: "https", "http", "file".
    const std::string& scheme() const { return m_parts.scheme; }
    // The host as named (IPv6 addresses without their brackets); none for URLs without one.
    const std::optional<std::string>& host() const { return m_parts.host; }
    const std::optional<int>& port() const { return m_parts.port; }
    // The port named, or the scheme's usual one (80 for http, 443 for https); none for others.
    std::optional<int> portOrDefault() const;
    // The path, percent-decoded ("" when the URL has none).
    const std::string& path() const { return m_parts.path; }
    const std::string& percentEncodedPath() const { return m_parts.percentEncodedPath; }
    const std::optional<std::string>& query() const { return m_parts.query; }
    const std::optional<std::string>& fragment() const { return m_parts.fragment; }

    bool isFileURL() const { return scheme() == "file"; }
    bool isHTTP() const { return scheme() == "http" || scheme() == "https"; }

    bool operator==(const URL& other) const { return m_absoluteString == other.m_absoluteString; }

private:
    URL(std::string absoluteString, URLParts parts)
        : m_absoluteString(std::move(absoluteString)), m_parts(std::move(parts)) {}

    std::string m_absoluteString;
    URLParts m_parts;
};

}  // namespace platform
