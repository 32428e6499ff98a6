#pragma once

#include <string_view>

#include "platform/net/URL.h"

namespace platform {

// The transport rules every URL session of this platform keeps, so that nothing a request carries
// (its header fields, its body) reaches a place its address did not name, or crosses the network in
// clear:
//  - Plain http:// is allowed only to this device's loopback addresses: "localhost", 127.0.0.0/8 and
//    ::1. A plain request to any other host ends with URLError::PlainHTTPRefused before any
//    connection is made.
//  - A redirect is followed only within the request's origin (the same scheme, host and port), at
//    most 16 times; any other redirect ends the request with URLError::RedirectRefused, and nothing
//    is sent to the place it names.
//  - https:// needs the TLS library the platform verifies servers with (TLSBackend.h); without it a
//    secure request ends with URLError::SecureConnectionUnavailable and nothing is sent.
class TransportSecurity {
public:
    // Redirects one request may follow.
    static constexpr int kMaximumRedirects = 16;

    // Whether `host` (as URL::host() gives it: IPv6 without brackets) names this device's loopback:
    // "localhost" in any case, a dotted IPv4 address in 127.0.0.0/8, or the IPv6 address ::1.
    static bool isLoopbackHost(std::string_view host);
    // Whether a request to `url` may be sent in clear: an http:// URL to a loopback host. (Whether
    // a URL may be loaded at all is the session's own check.)
    static bool allowsPlainHTTP(const URL& url);
    // Whether `to` has the origin of `from`: the same scheme, host (letter case aside) and port (the
    // scheme's usual port when none is named).
    static bool isSameOrigin(const URL& from, const URL& to);

    TransportSecurity() = delete;
};

}  // namespace platform
