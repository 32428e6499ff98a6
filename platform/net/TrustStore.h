#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/net/Certificate.h"

namespace platform {

// The certificates that server-trust evaluation accepts as anchors: the system's (OpenSSL's default
// store, /etc/ssl/certs), plus extra anchors of the process: those added here, and those of the file
// that the environment variable LUMARO_EXTRA_CA_FILE names (read at first use). Extra anchors let
// tests and local services use a certificate authority of their own. Sessions may add more of their
// own (URLSessionConfiguration::extraTrustAnchors). Safe from any thread.
class TrustStore {
public:
    static constexpr const char* kExtraAnchorsFileVariable = "LUMARO_EXTRA_CA_FILE";

    // Adds every certificate of a PEM text as an anchor; answers whether the text held any.
    static bool addAnchorCertificate(std::string_view pem);
    // The extra anchors of the process (those of the environment's file included).
    static std::vector<Certificate> extraAnchors();
    // Forgets the extra anchors added so far (the environment's file is read again at next use).
    static void removeExtraAnchors();

    TrustStore() = delete;
};

}  // namespace platform
