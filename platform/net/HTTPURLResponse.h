#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/URL.h"

namespace platform {

// The response to an HTTP request: the address it came from, the status code and the header fields.
// Immutable once made.
class HTTPURLResponse {
public:
    static std::shared_ptr<HTTPURLResponse> create(URL url, int statusCode, HTTPHeaderFields headerFields);

    const URL& url() const { return m_url; }
    int statusCode() const { return m_statusCode; }
    const HTTPHeaderFields& allHeaderFields() const { return m_headerFields; }
    std::optional<std::string> value(std::string_view headerField) const {
        return m_headerFields.value(headerField);
    }

    // The media type of the Content-Type field, lowercase and without parameters ("application/json"
    // for "application/json; charset=utf-8"); none when the response has no Content-Type.
    std::optional<std::string> mimeType() const;
    // The charset parameter of the Content-Type field, if it names one.
    std::optional<std::string> textEncodingName() const;
    // The Content-Length field, or -1 when it is missing or not a number.
    long long expectedContentLength() const;

    // The platform's text for a status code ("not found" for 404, "service unavailable" for 503; a
    // code it does not know gets its class's text, such as "server error").
    static std::string localizedStringForStatusCode(int statusCode);

    class Private {
        explicit Private() = default;
        friend class HTTPURLResponse;
    };
    HTTPURLResponse(Private, URL url, int statusCode, HTTPHeaderFields headerFields);

private:
    URL m_url;
    int m_statusCode { 0 };
    HTTPHeaderFields m_headerFields;
};

}  // namespace platform
