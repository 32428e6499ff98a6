/*
 * Reads a response's header fields on demand: the MIME type and charset are taken from
 * Content-Type each time they are asked for, and the length from Content-Length, with trimmed and
 * lowercased doing the shared text clean-up. Nothing is cached, so each accessor reads the fields
 * the response was created with. Status codes map to fixed texts, falling back to a text for their
 * class.
 */
#include "platform/net/HTTPURLResponse.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace platform {

namespace {

// Strips only spaces and tabs at both ends; text that is all blanks gives an empty string.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string lowercased(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

HTTPURLResponse::HTTPURLResponse(Private, URL url, int statusCode, HTTPHeaderFields headerFields)
    : m_url(std::move(url)), m_statusCode(statusCode), m_headerFields(std::move(headerFields)) {}

std::shared_ptr<HTTPURLResponse> HTTPURLResponse::create(URL url,
                                                         int statusCode,
                                                         HTTPHeaderFields headerFields) {
    return std::make_shared<HTTPURLResponse>(Private {}, std::move(url), statusCode, std::move(headerFields));
}

std::optional<std::string> HTTPURLResponse::mimeType() const {
    auto contentType = m_headerFields.value("Content-Type");
    if (!contentType) {
        return std::nullopt;
    }
    const std::string_view text(*contentType);
    // Everything before the first ';' (or the whole value when there is none), trimmed and
    // lowercased: "Text/HTML ; charset=UTF-8" gives "text/html".
    return lowercased(trimmed(text.substr(0, text.find(';'))));
}

std::optional<std::string> HTTPURLResponse::textEncodingName() const {
    auto contentType = m_headerFields.value("Content-Type");
    if (!contentType) {
        return std::nullopt;
    }
    std::string_view rest(*contentType);
    // Walks the parameters after each ';', skipping those without '=', and returns the first whose
    // name is charset in any case; running out of ';' gives none.
    while (true) {
        const auto semicolon = rest.find(';');
        if (semicolon == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(semicolon + 1);
        std::string parameter = trimmed(rest.substr(0, rest.find(';')));
        const auto equals = parameter.find('=');
        if (equals != std::string::npos && lowercased(trimmed(parameter.substr(0, equals))) == "charset") {
            std::string value = trimmed(std::string_view(parameter).substr(equals + 1));
            // Quotes are removed only when they close both ends: Charset="UTF-8" gives utf-8,
            // while a lone opening quote stays in the value.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return lowercased(value);
        }
    }
}

long long HTTPURLResponse::expectedContentLength() const {
    auto length = m_headerFields.value("Content-Length");
    if (!length) {
        return -1;
    }
    const std::string text = trimmed(*length);
    long long value = -1;
    // from_chars takes no sign and fails on overflow, and the end check refuses trailing text, so
    // "12 " gives 12 after trimming while "+12", "12abc" and a value beyond long long all give -1.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return -1;
    }
    return value;
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode) {
    static const std::map<int, const char*> texts {
        { 100, "continue" },
        { 101, "switching protocols" },
        { 200, "no error" },
        { 201, "created" },
        { 202, "accepted" },
        { 203, "non-authoritative information" },
        { 204, "no content" },
        { 205, "reset content" },
        { 206, "partial content" },
        { 300, "multiple choices" },
        { 301, "moved permanently" },
        { 302, "found" },
        { 303, "see other" },
        { 304, "not modified" },
        { 305, "needs proxy" },
        { 307, "redirected" },
        { 400, "bad request" },
        { 401, "unauthorized" },
        { 402, "payment required" },
        { 403, "forbidden" },
        { 404, "not found" },
        { 405, "method not allowed" },
        { 406, "unacceptable" },
        { 407, "proxy authentication required" },
        { 408, "request timed out" },
        { 409, "conflict" },
        { 410, "no longer exists" },
        { 411, "length required" },
        { 412, "precondition failed" },
        { 413, "request too large" },
        { 414, "requested URL too long" },
        { 415, "unsupported media type" },
        { 416, "requested range not satisfiable" },
        { 417, "expectation failed" },
        { 500, "internal server error" },
        { 501, "unimplemented" },
        { 502, "bad gateway" },
        { 503, "service unavailable" },
        { 504, "gateway timed out" },
        { 505, "unsupported version" },
    };
    // Exact codes come first; the rest fall back to their hundred: 418 gives client error and 299
    // gives success.
    if (auto found = texts.find(statusCode); found != texts.end()) {
        return found->second;
    }
    if (statusCode >= 100 && statusCode < 200) {
        return "informational";
    }
    if (statusCode >= 200 && statusCode < 300) {
        return "success";
    }
    if (statusCode >= 300 && statusCode < 400) {
        return "redirected";
    }
    if (statusCode >= 400 && statusCode < 500) {
        return "client error";
    }
    if (statusCode >= 500 && statusCode < 600) {
        return "server error";
    }
    // Codes below 100 or from 600 up also read as server error.
    return "server error";
}

}  // namespace platform
