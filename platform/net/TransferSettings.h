#pragma once

#include <string>
#include <string_view>

#include "platform/net/HTTPHeaderFields.h"

struct curl_slist;

namespace platform {

class URLRequest;

// What a session's engine sets on an easy handle for one request, apart from the settings that point
// at the transfer itself (its buffers and callbacks' data): the URL, the scheme's rules, the proxy
// exceptions, the time-outs, the method, whether a body goes out, and the header fields, with the
// header lines libcurl reads (owned here, made once). A handle whose last request had the same
// settings keeps them for the next one; only the transfer's own pointers and body are set again.
class TransferSettings {
public:
    struct Limits {
        long timeoutMilliseconds { 0 };         // 0: none
        long connectTimeoutMilliseconds { 0 };  // 0: none
        bool operator==(const Limits&) const = default;
    };

    // `proxyExceptions`: the environment's own list of hosts reached without a proxy ("" for none).
    TransferSettings(const URLRequest& request, bool secure, std::string_view proxyExceptions, Limits limits);
    ~TransferSettings();
    TransferSettings(const TransferSettings&) = delete;
    TransferSettings& operator=(const TransferSettings&) = delete;

    // Whether a handle set up with these settings sends `request` exactly as one set up afresh.
    bool matches(const URLRequest& request,
                 bool secure,
                 std::string_view proxyExceptions,
                 Limits limits) const;

    // Whether the method sends a body (POST, or any method other than GET and HEAD given one).
    static bool sendsBody(const URLRequest& request);

    const std::string& url() const { return m_url; }
    bool secure() const { return m_secure; }
    // The hosts reached without a proxy: the loopback addresses, after the environment's own list.
    const std::string& noProxyList() const { return m_noProxyList; }
    const Limits& limits() const { return m_limits; }
    const std::string& method() const { return m_method; }
    bool sendsBody() const { return m_sendsBody; }
    // The header fields as libcurl reads them, with "Expect:" added unless the request sets it, so
    // that no "100-continue" round trip precedes the body.
    curl_slist* headerLines() const { return m_headerLines; }

private:
    std::string m_url;
    bool m_secure { false };
    std::string m_proxyExceptions;
    std::string m_noProxyList;
    Limits m_limits;
    std::string m_method;
    bool m_sendsBody { false };
    HTTPHeaderFields m_headers;
    curl_slist* m_headerLines { nullptr };
};

}  // namespace platform
