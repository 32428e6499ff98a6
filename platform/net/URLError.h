#pragma once

#include <string>

#include "platform/net/Error.h"

namespace platform {

// The URL loading system's errors: the platform's domain, its codes and their texts (a time-out
// reads "The request timed out.").
class URLError {
public:
    static constexpr const char* kDomain = "NSURLErrorDomain";

    enum Code : long {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        HTTPTooManyRedirects = -1007,
        NotConnectedToInternet = -1009,
        BadServerResponse = -1011,
        CannotDecodeRawData = -1015,
        SecureConnectionFailed = -1200,
        ServerCertificateUntrusted = -1202,
        // This platform's own transport rules (TransportSecurity.h): a plain http:// request to a host
        // other than this device's loopback, a redirect that leaves the request's origin, and a secure
        // request while the TLS library is not the one the platform verifies servers with.
        PlainHTTPRefused = -1550,
        RedirectRefused = -1551,
        SecureConnectionUnavailable = -1552,
    };

    // The error of `code` for a request to `failingURL`. `host` names the server in the texts that
    // mention it (an untrusted certificate).
    static Error make(Code code, std::string failingURL = {}, const std::string& host = {});
    static std::string localizedDescription(Code code, const std::string& host = {});

    URLError() = delete;
};

}  // namespace platform
