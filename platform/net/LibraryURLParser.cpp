#include "platform/net/LibraryURLParser.h"

#include <curl/curl.h>

#include <memory>

namespace platform {

namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME;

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

std::optional<URLParts> partsOf(CURLU* handle) {
    URLParts parts;
    auto scheme = urlPart(handle, CURLUPART_SCHEME);
    if (!scheme) {
        return std::nullopt;
    }
    parts.scheme = std::move(*scheme);
    if (auto host = urlPart(handle, CURLUPART_HOST); host && !host->empty()) {
        if (host->size() >= 2 && host->front() == '[' && host->back() == ']') {
            *host = host->substr(1, host->size() - 2);
        }
        parts.host = std::move(*host);
    }
    if (auto port = urlPart(handle, CURLUPART_PORT)) {
        parts.port = std::stoi(*port);  // the parser accepted only digits in range
    }
    parts.percentEncodedPath = urlPart(handle, CURLUPART_PATH).value_or("");
    // A path whose escapes stand for control characters is not decoded: it keeps its escapes.
    parts.path = urlPart(handle, CURLUPART_PATH, CURLU_URLDECODE).value_or(parts.percentEncodedPath);
    parts.query = urlPart(handle, CURLUPART_QUERY);
    parts.fragment = urlPart(handle, CURLUPART_FRAGMENT);
    return parts;
}

}  // namespace

std::optional<URLParts> LibraryURLParser::parse(const std::string& text) {
    UrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), kParseFlags) != CURLUE_OK) {
        return std::nullopt;
    }
    return partsOf(handle.get());
}

std::optional<LibraryURLParser::Resolved> LibraryURLParser::resolve(const std::string& reference,
                                                                    const std::string& base) {
    UrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), kParseFlags) != CURLUE_OK) {
        return std::nullopt;
    }
    // Setting a reference on a parsed URL resolves it against that URL.
    if (!reference.empty() &&
        curl_url_set(handle.get(), CURLUPART_URL, reference.c_str(), kParseFlags) != CURLUE_OK) {
        return std::nullopt;
    }
    auto resolved = urlPart(handle.get(), CURLUPART_URL);
    if (!resolved) {
        return std::nullopt;
    }
    auto parts = partsOf(handle.get());
    if (!parts) {
        return std::nullopt;
    }
    return Resolved { std::move(*resolved), std::move(*parts) };
}

}  // namespace platform
