/*
 * Maps each URLError code to its message and builds Error values in the platform's error domain.
 * Only the untrusted-certificate message uses the host. Unknown, and any code value that no case
 * names, falls through to "unknown error". make pairs the code with that message and the failing
 * URL.
 */
#include "platform/net/URLError.h"

namespace platform {

std::string URLError::localizedDescription(Code code, const std::string& host) {
    switch (code) {
        case Cancelled:
            return "cancelled";
        case BadURL:
            return "bad URL";
        case TimedOut:
            return "The request timed out.";
        case UnsupportedURL:
            return "unsupported URL";
        case CannotFindHost:
            return "A server with the specified hostname could not be found.";
        case CannotConnectToHost:
            return "Could not connect to the server.";
        case NetworkConnectionLost:
            return "The network connection was lost.";
        case HTTPTooManyRedirects:
            return "too many HTTP redirects";
        case NotConnectedToInternet:
            return "The Internet connection appears to be offline.";
        case BadServerResponse:
            return "bad server response";
        case CannotDecodeRawData:
            return "cannot decode raw data";
        case SecureConnectionFailed:
            return "An SSL error has occurred and a secure connection to the server cannot be made.";
        case ServerCertificateUntrusted:
            // The host goes between curly quotes; an empty host leaves the quotes empty.
            return "The certificate for this server is invalid. You might be connecting to a server that is "
                   "pretending to be \u201C" +
                   host + "\u201D which could put your confidential information at risk.";
        case PlainHTTPRefused:
            return "Plain HTTP is allowed only to this device's loopback addresses; the request was not "
                   "sent.";
        case RedirectRefused:
            return "The server redirected the request to another scheme, host or port; the request was not "
                   "sent there.";
        case SecureConnectionUnavailable:
            return "Secure connections are unavailable: the TLS library is not the one this platform checks "
                   "servers with; the request was not sent.";
        // Breaking here sends Unknown to the same text as a code value that no case names.
        case Unknown:
            break;
    }
    return "unknown error";
}

// The host changes only the message of ServerCertificateUntrusted and is ignored for other codes;
// the failing URL is moved into the error.
Error URLError::make(Code code, std::string failingURL, const std::string& host) {
    return Error { kDomain, code, localizedDescription(code, host), std::move(failingURL) };
}

}  // namespace platform
