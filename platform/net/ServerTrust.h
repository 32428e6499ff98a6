#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/Certificate.h"
#include "platform/net/TrustPolicy.h"

namespace platform {

// A server's certificate chain, as the server sent it (leaf first), with the policy to evaluate it
// by. A session hands one to its delegate with every server-trust challenge; the connection sets it
// up with the SSL policy for the host it connects to. Evaluation checks the chain against the trust
// store (TrustStore.h) plus the session's own anchors. Safe from any thread.
class ServerTrust {
public:
    struct Evaluation {
        bool trusted { false };
        // Why the chain was not trusted ("certificate has expired", "hostname mismatch", ...).
        std::string failureReason;
        // When trusted: the chain the evaluation built, leaf first, up to the anchor it ended at
        // (certificates the server sent that are not on that path are not in it).
        std::vector<Certificate> verifiedChain;
        explicit operator bool() const { return trusted; }
    };

    static std::shared_ptr<ServerTrust> create(std::vector<Certificate> chain,
                                               TrustPolicy policy,
                                               std::vector<Certificate> extraAnchors = {});

    const std::vector<Certificate>& certificates() const { return m_chain; }

    TrustPolicy policy() const;
    // Replaces the policy that evaluate() uses.
    void setPolicy(TrustPolicy policy);

    // Evaluates the chain by the trust's policy, or by `policy`. Runs afresh at every call.
    Evaluation evaluate() const;
    Evaluation evaluate(const TrustPolicy& policy) const;

    class Private {
        explicit Private() = default;
        friend class ServerTrust;
    };
    ServerTrust(Private,
                std::vector<Certificate> chain,
                TrustPolicy policy,
                std::vector<Certificate> extraAnchors);

private:
    const std::vector<Certificate> m_chain;
    const std::vector<Certificate> m_extraAnchors;
    mutable std::mutex m_mutex;
    TrustPolicy m_policy;
};

}  // namespace platform
