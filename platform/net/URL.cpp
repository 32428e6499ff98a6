#include "platform/net/URL.h"

#include <curl/curl.h>

#include <memory>

namespace platform {

namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

// One part of a parsed URL, or none when the URL has no such part.
std::optional<std::string> urlPart(CURLU* handle, CURLUPart part, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(handle, part, &value, flags) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string text(value);
    curl_free(value);
    return text;
}

bool hasForbiddenCharacters(std::string_view text) {
    for (unsigned char c : text) {
        // Blanks, control characters and bytes beyond ASCII are not URL characters.
        if (c <= 0x20 || c >= 0x7f) {
            return true;
        }
    }
    return false;
}

constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME;

}  // namespace

std::optional<URL> URL::fromCurl(void* opaque, std::string absoluteString) {
    auto* handle = static_cast<CURLU*>(opaque);
    URL url;
    auto scheme = urlPart(handle, CURLUPART_SCHEME);
    if (!scheme) {
        return std::nullopt;
    }
    url.m_absoluteString = std::move(absoluteString);
    url.m_scheme = *scheme;
    if (auto host = urlPart(handle, CURLUPART_HOST); host && !host->empty()) {
        if (host->size() >= 2 && host->front() == '[' && host->back() == ']') {
            *host = host->substr(1, host->size() - 2);
        }
        url.m_host = *host;
    }
    if (auto port = urlPart(handle, CURLUPART_PORT)) {
        url.m_port = std::stoi(*port);  // the parser accepted only digits in range
    }
    url.m_percentEncodedPath = urlPart(handle, CURLUPART_PATH).value_or("");
    url.m_path = urlPart(handle, CURLUPART_PATH, CURLU_URLDECODE).value_or(url.m_percentEncodedPath);
    url.m_query = urlPart(handle, CURLUPART_QUERY);
    url.m_fragment = urlPart(handle, CURLUPART_FRAGMENT);
    return url;
}

std::optional<URL> URL::parse(std::string_view text) {
    if (text.empty() || hasForbiddenCharacters(text)) {
        return std::nullopt;
    }
    UrlHandle handle(curl_url());
    const std::string owned(text);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), kParseFlags) != CURLUE_OK) {
        return std::nullopt;
    }
    return fromCurl(handle.get(), owned);
}

std::optional<URL> URL::parse(std::string_view reference, const URL& base) {
    if (hasForbiddenCharacters(reference)) {
        return std::nullopt;
    }
    UrlHandle handle(curl_url());
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, base.m_absoluteString.c_str(), kParseFlags) != CURLUE_OK) {
        return std::nullopt;
    }
    // Setting a reference on a parsed URL resolves it against that URL.
    const std::string owned(reference);
    if (!owned.empty() &&
        curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), kParseFlags) != CURLUE_OK) {
        return std::nullopt;
    }
    auto resolved = urlPart(handle.get(), CURLUPART_URL);
    if (!resolved) {
        return std::nullopt;
    }
    return fromCurl(handle.get(), *resolved);
}

std::optional<int> URL::portOrDefault() const {
    if (m_port) {
        return m_port;
    }
    if (m_scheme == "https") {
        return 443;
    }
    if (m_scheme == "http") {
        return 80;
    }
    return std::nullopt;
}

URL URL::fileURL(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    if (absolute.empty()) {
        absolute = path;
    }
    // Always parses: the text is "file://" and an encoded absolute path.
    return *parse("file://" + percentEncode(absolute.string(), "/"));
}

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
