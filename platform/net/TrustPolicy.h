#pragma once

#include <optional>
#include <string>

namespace platform {

// What a server-trust evaluation checks: the basic policy checks the certificate chain alone (it
// must lead to a trusted anchor, every certificate within its dates); the SSL policy also checks
// that the leaf may serve TLS and, when a host name is given, that it names that host (a DNS name or
// an IP address in its subject alternative names).
struct TrustPolicy {
    enum class Kind { BasicX509, SSLServer };

    Kind kind { Kind::BasicX509 };
    std::optional<std::string> hostname;

    static TrustPolicy basicX509() { return TrustPolicy {}; }
    static TrustPolicy ssl(std::optional<std::string> hostname) {
        return TrustPolicy { Kind::SSLServer, std::move(hostname) };
    }

    bool operator==(const TrustPolicy&) const = default;
};

}  // namespace platform
