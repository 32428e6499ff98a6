#pragma once

#include <memory>
#include <string>

#include "platform/net/ServerTrust.h"

namespace platform {

// Where a challenge comes from: the server's host and port, the protocol, the authentication method
// and, for server trust, the server's certificate chain.
struct ProtectionSpace {
    static constexpr const char* kAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";

    std::string host;
    int port { 0 };
    std::string protocol;
    std::string authenticationMethod;
    // Present for server-trust challenges.
    std::shared_ptr<ServerTrust> serverTrust;
};

}  // namespace platform
