/*
 * Records what a request needs set on an easy handle and compares it with a later request, so an
 * engine can tell when a reused handle may keep its settings. The constructor builds the
 * proxy-exception list and libcurl's header list once, and the destructor frees that list.
 */
#include "platform/net/TransferSettings.h"

#include <curl/curl.h>

#include "platform/net/URLRequest.h"

namespace platform {

namespace {

// The loopback addresses never go through a proxy the environment names.
constexpr std::string_view kLoopbackHosts = "localhost,127.0.0.1,::1";

}  // namespace

TransferSettings::TransferSettings(const URLRequest& request,
                                   bool secure,
                                   std::string_view proxyExceptions,
                                   Limits limits)
    : m_url(request.url().absoluteString()),
      m_secure(secure),
      m_proxyExceptions(proxyExceptions),
      m_limits(limits),
      m_method(request.httpMethod()),
      m_sendsBody(sendsBody(request)),
      m_headers(request.allHTTPHeaderFields()) {
    if (!m_proxyExceptions.empty()) {
        m_noProxyList.append(m_proxyExceptions).append(",");
    }
    m_noProxyList.append(kLoopbackHosts);

    bool hasExpect = false;
    std::string line;
    for (const auto& [name, value] : m_headers.fields()) {
        // "Expect" in any letter case counts as the request's own field, and then no empty Expect
        // line is added.
        hasExpect = hasExpect || HTTPHeaderFields::namesEqual(name, "Expect");
        // A field without a value is written "Name;" for libcurl, which then sends "Name:" as it is.
        line.assign(name).append(value.empty() ? ";" : ": ").append(value);
        m_headerLines = curl_slist_append(m_headerLines, line.c_str());
    }
    if (!hasExpect) {
        m_headerLines = curl_slist_append(m_headerLines, "Expect:");
    }
}

TransferSettings::~TransferSettings() {
    curl_slist_free_all(m_headerLines);
}

bool TransferSettings::sendsBody(const URLRequest& request) {
    const std::string& method = request.httpMethod();
    // POST always sends a body, even an empty one; GET and HEAD never do, even when given one; PUT
    // sends one only when given a body.
    return method != "GET" && method != "HEAD" && (method == "POST" || request.httpBody());
}

bool TransferSettings::matches(const URLRequest& request,
                               bool secure,
                               std::string_view proxyExceptions,
                               Limits limits) const {
    // Every input of the constructor is compared, and the chain stops at the first difference,
    // testing the flags before it builds the URL string and compares the header fields.
    return m_secure == secure && m_limits == limits && m_proxyExceptions == proxyExceptions &&
           m_method == request.httpMethod() && m_sendsBody == sendsBody(request) &&
           m_url == request.url().absoluteString() && m_headers == request.allHTTPHeaderFields();
}

}  // namespace platform
