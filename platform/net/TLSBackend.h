#pragma once

#include <optional>
#include <string_view>

namespace platform {

// The TLS library under the URL sessions. Server trust is decided by the platform's own code on
// OpenSSL objects (the connection's SSL_CTX and the chain the server sent), so a secure request is
// made only when libcurl runs on that same OpenSSL: the backend libcurl names must be OpenSSL of the
// major version the platform is linked with. Any other backend (another library, an OpenSSL fork or
// another OpenSSL generation) would hand the platform's code objects it cannot read, and trust would
// no longer be checked; secure requests are then refused (URLError::SecureConnectionUnavailable).
class TLSBackend {
public:
    // Whether the backend libcurl describes as `curlTLSVersion` ("OpenSSL/3.0.13") is the OpenSSL of
    // `openSSLVersionNumber` (OpenSSL's own version number, 0xMNN00PP0L): the same major version.
    static bool isSupported(std::string_view curlTLSVersion, unsigned long openSSLVersionNumber);
    // Whether this process's libcurl can make secure requests (checked once, after libcurl is set up).
    static bool isAvailable();
    // Test seam: answers `available` from isAvailable() (none: the real check again).
    static void setAvailableForTesting(std::optional<bool> available);

    TLSBackend() = delete;
};

}  // namespace platform
