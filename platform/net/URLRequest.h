#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PlistValue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/URL.h"

namespace platform {

// A URL load request, a plain value: address, method, header fields, body, time-out, cache policy.
class URLRequest {
public:
    // The platform's cache policies. The sessions here keep no cache, so every policy loads
    // from the network; the value is kept so that callers can state and read their intent.
    enum class CachePolicy {
        UseProtocolCachePolicy,
        ReloadIgnoringLocalCacheData,
        ReloadIgnoringLocalAndRemoteCacheData,
        ReturnCacheDataElseLoad,
        ReturnCacheDataDontLoad,
        ReloadRevalidatingCacheData,
    };

    static constexpr TimeInterval kDefaultTimeoutInterval = 60;

    explicit URLRequest(URL url,
                        CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy,
                        TimeInterval timeoutInterval = kDefaultTimeoutInterval);

    const URL& url() const { return m_url; }
    void setURL(URL url) { m_url = std::move(url); }

    // "GET" unless set.
    const std::string& httpMethod() const { return m_httpMethod; }
    void setHTTPMethod(std::string method) { m_httpMethod = std::move(method); }

    const HTTPHeaderFields& allHTTPHeaderFields() const { return m_headers; }
    void setAllHTTPHeaderFields(HTTPHeaderFields fields) { m_headers = std::move(fields); }
    std::optional<std::string> value(std::string_view headerField) const {
        return m_headers.value(headerField);
    }
    // Sets a header field; none removes it.
    void setValue(std::optional<std::string> value, std::string_view headerField) {
        m_headers.set(headerField, std::move(value));
    }
    void addValue(std::string_view value, std::string_view headerField) { m_headers.add(headerField, value); }

    const std::optional<Data>& httpBody() const { return m_httpBody; }
    void setHTTPBody(std::optional<Data> body) { m_httpBody = std::move(body); }

    // Seconds the request may stay idle (no bytes moving) before it times out.
    TimeInterval timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(TimeInterval seconds) { m_timeoutInterval = seconds; }

    CachePolicy cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(CachePolicy policy) { m_cachePolicy = policy; }

    // Whether the request may be sent before the previous reply on its connection arrived. Kept for
    // callers; the sessions here send one request at a time on a connection (libcurl no longer
    // pipelines HTTP/1.1), which every server accepts.
    bool httpShouldUsePipelining() const { return m_httpShouldUsePipelining; }
    void setHTTPShouldUsePipelining(bool on) { m_httpShouldUsePipelining = on; }

private:
    URL m_url;
    std::string m_httpMethod { "GET" };
    HTTPHeaderFields m_headers;
    std::optional<Data> m_httpBody;
    TimeInterval m_timeoutInterval { kDefaultTimeoutInterval };
    CachePolicy m_cachePolicy { CachePolicy::UseProtocolCachePolicy };
    bool m_httpShouldUsePipelining { false };
};

}  // namespace platform
