#pragma once

#include "platform/net/ProtectionSpace.h"

namespace platform {

// A challenge a session hands to its delegate: today only server trust, once for every new TLS
// connection, before any byte of a request is sent on it.
struct AuthenticationChallenge {
    ProtectionSpace protectionSpace;
    int previousFailureCount { 0 };
};

}  // namespace platform
