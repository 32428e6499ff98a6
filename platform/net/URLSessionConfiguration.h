#pragma once

#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/net/Certificate.h"

namespace platform {

// The settings a session is made with. A session copies them when it is made; changing a
// configuration afterwards does not change the session.
struct URLSessionConfiguration {
    // Seconds a request may stay idle (no bytes moving) before it times out; a request's own
    // timeoutInterval applies when it is shorter.
    TimeInterval timeoutIntervalForRequest { 60 };
    // Seconds a whole load (connection, request and reply) may take.
    TimeInterval timeoutIntervalForResource { 7 * 24 * 3600 };
    // Connections the session opens to one host at most; further requests wait for a free one.
    int httpMaximumConnectionsPerHost { 4 };
    // Anchors this session trusts besides the trust store's (TrustStore.h).
    std::vector<Certificate> extraTrustAnchors;

    static URLSessionConfiguration defaultConfiguration() { return URLSessionConfiguration {}; }
};

}  // namespace platform
