#pragma once

#include <memory>

#include "platform/net/ServerTrust.h"

namespace platform {

// A credential that answers a challenge; for server trust, made from the challenge's trust to accept
// the server.
class URLCredential {
public:
    static std::shared_ptr<URLCredential> forTrust(std::shared_ptr<ServerTrust> trust) {
        return std::make_shared<URLCredential>(Private {}, std::move(trust));
    }

    const std::shared_ptr<ServerTrust>& serverTrust() const { return m_serverTrust; }

    class Private {
        explicit Private() = default;
        friend class URLCredential;
    };
    URLCredential(Private, std::shared_ptr<ServerTrust> trust) : m_serverTrust(std::move(trust)) {}

private:
    std::shared_ptr<ServerTrust> m_serverTrust;
};

}  // namespace platform
