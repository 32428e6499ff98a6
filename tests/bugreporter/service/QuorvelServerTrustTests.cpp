// The HTTP client's server-trust answers, over real HTTPS to the loopback service, and the decision
// itself for challenges made by hand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/net/TrustStore.h"
#include "platform/net/URLError.h"
#include "tests/bugreporter/service/QuorvelNetworkTestSupport.h"
#include "tests/support/TempDirectory.h"
#include "tools/loopback_service/TestCertificates.h"

namespace {

using lumaro::testing::LoopbackService;
using lumaro::testing::TestCertificates;
using lumaro::testing::TestIdentity;
using quorvel::QuorvelNetworkManager;
using quorvel::QuorvelParameterEncoding;
using quorvel::QuorvelPartList;
using quorvel::QuorvelSDK;
using quorvel_test::ReplyProbe;

// One text part, method=event, for a request whose contents do not matter to the trust checks.
QuorvelPartList eventParts() {
    return { { "method", "text/plain", std::nullopt, std::string("event") } };
}

// Pins are the base64 SHA-256 of a certificate's public key, taken here from the first certificate
// in the PEM text.
std::string keyPin(const std::string& pem) {
    return platform::Certificate::allFromPEM(pem).front().publicKeySha256Base64();
}

class QuorvelServerTrustTests : public quorvel_test::QuorvelTestFixture {
protected:
    // The test authority is added as an extra trust anchor, so the server certificate it signed
    // verifies, while the self-signed, expired and wrong-host ones still fail.
    void SetUp() override {
        QuorvelTestFixture::SetUp();
        QuorvelSDK::resetConfigurationForTesting();
        certificates = std::make_unique<TestCertificates>(TestCertificates::create(folder.path()));
        platform::TrustStore::addAnchorCertificate(certificates->authorityPEM());
    }
    void TearDown() override {
        // TearDown stops the service first, then clears the environment, the extra anchors and the
        // configuration, undoing what SetUp and the tests changed.
        if (peer) {
            peer->stop();
        }
        ::unsetenv("QUORVEL_ENDPOINT_URL");
        ::unsetenv("QUORVEL_API_KEY");
        platform::TrustStore::removeExtraAnchors();
        QuorvelSDK::resetConfigurationForTesting();
        QuorvelTestFixture::TearDown();
    }

    void startPeer(const TestIdentity& identity) {
        // Only one service runs at a time; each new one starts with a request count of zero.
        if (peer) {
            peer->stop();
        }
        LoopbackService::Options options;
        options.certificateFile = identity.certificateFile;
        options.keyFile = identity.keyFile;
        peer = LoopbackService::start(options);
    }

    // One request from a fresh client (a fresh connection); checks the completion's count, thread
    // and counter.
    quorvel_test::ReplyOutcome send(const std::string& what) {
        // After the completion the client's request counter must be back at zero, showing that a
        // refused or finished request is no longer counted.
        auto client = QuorvelNetworkManager::create();
        ReplyProbe probe(client);
        client->request("", eventParts(), QuorvelParameterEncoding::multipartFormData, probe.completion());
        EXPECT_TRUE(probe.wait()) << what;
        EXPECT_EQ(probe.calls(), 1) << what;
        EXPECT_TRUE(probe.outcome().onMainThread) << what;
        EXPECT_EQ(client->networkRequestNumber(), 0) << what;
        return probe.outcome();
    }

    void expectRefused(const quorvel_test::ReplyOutcome& outcome, const std::string& what) {
        // A refusal is a cancelled URL error with status 0, and the service saw no request, so the
        // connection was dropped before any HTTP request reached the service.
        ASSERT_TRUE(outcome.error) << what;
        EXPECT_EQ(outcome.error->domain, platform::URLError::kDomain) << what;
        EXPECT_EQ(outcome.error->code, platform::URLError::Cancelled) << what;
        EXPECT_EQ(outcome.status, 0) << what;
        EXPECT_EQ(peer->requestCount(), 0u) << what << ": the request reached the service";
    }
    void expectAccepted(const quorvel_test::ReplyOutcome& outcome, const std::string& what) {
        EXPECT_FALSE(outcome.error) << what << ": "
                                    << (outcome.error ? outcome.error->localizedDescription : "");
        EXPECT_EQ(outcome.status, 200) << what;
        EXPECT_EQ(peer->requestCount(), 1u) << what;
    }

    lumaro::testing::TempDirectory folder;
    std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<LoopbackService> peer;
};

// With a custom endpoint and no pins, the server certificate must pass normal verification for the
// endpoint's host. Each case restarts the service with another identity and points the endpoint at
// it.
TEST_F(QuorvelServerTrustTests, ACustomEndpointNeedsACertificateThatPassesForItsHost) {
    struct Case {
        const char* what;
        const TestIdentity& identity;
        bool accepted;
    };
    const std::vector<Case> cases = {
        { "valid", certificates->server(), true },
        { "self-signed", certificates->selfSigned(), false },
        { "expired", certificates->expired(), false },
        { "for another host", certificates->wrongHost(), false },
    };
    for (const auto& c : cases) {
        startPeer(c.identity);
        QuorvelSDK::setEndPoint(peer->endpointURL(), "loopback-api-key", {});
        const auto outcome = send(c.what);
        if (c.accepted) {
            expectAccepted(outcome, c.what);
        } else {
            expectRefused(outcome, c.what);
        }
    }
}

// One service serves all cases, so counts are compared with the count before each request. An
// entry that is not a key does not refuse the request when another pin matches, and a pin with
// spaces and a newline around it still matches the authority's key.
TEST_F(QuorvelServerTrustTests, PinnedKeysMustMatchAKeyOfTheVerifiedChain) {
    startPeer(certificates->server());
    struct Case {
        const char* what;
        std::vector<std::string> pins;
        bool accepted;
    };
    const std::vector<Case> cases = {
        { "the server's key", { keyPin(certificates->server().certificatePEM) }, true },
        { "the authority's key, among others",
          { "bm90IGEga2V5", " " + keyPin(certificates->authorityPEM()) + "\n" },
          true },
        { "another key only", { keyPin(certificates->selfSigned().certificatePEM) }, false },
        { "not a key at all", { "abc" }, false },
    };
    for (const auto& c : cases) {
        const std::size_t before = peer->requestCount();
        // setEndPoint replaces the earlier pins, so each case sees only its own list.
        QuorvelSDK::setEndPoint(peer->endpointURL(), "loopback-api-key", c.pins);
        const auto outcome = send(c.what);
        if (c.accepted) {
            EXPECT_FALSE(outcome.error) << c.what;
            EXPECT_EQ(peer->requestCount(), before + 1) << c.what;
        } else {
            ASSERT_TRUE(outcome.error) << c.what;
            EXPECT_EQ(outcome.error->code, platform::URLError::Cancelled) << c.what;
            EXPECT_EQ(peer->requestCount(), before) << c.what;
        }
    }
}

TEST_F(QuorvelServerTrustTests, TheBuiltInEndpointIsCheckedForTheBuiltInHost) {
    startPeer(certificates->server());
    ::setenv("QUORVEL_ENDPOINT_URL", peer->endpointURL().c_str(), 1);
    ::setenv("QUORVEL_API_KEY", "loopback-api-key", 1);
    QuorvelSDK::resetConfigurationForTesting();
    ASSERT_FALSE(QuorvelSDK::isCustomEndPoint());
    // The built-in host comes from the endpoint given in the environment, here the loopback
    // address the server certificate is made for.
    EXPECT_EQ(QuorvelNetworkManager::defaultServiceHost(), "127.0.0.1");
    expectAccepted(send("built-in endpoint"), "built-in endpoint");
}

// The decision for challenges made by hand, where the connection's host and the configured one differ.
TEST_F(QuorvelServerTrustTests, DecisionsForChallengesMadeByHand) {
    const auto server = platform::Certificate::allFromPEM(certificates->server().certificatePEM);
    const auto other = platform::Certificate::allFromPEM(certificates->selfSigned().certificatePEM);
    // Builds a server-trust challenge whose trust is evaluated with an SSL policy for the given
    // host; a different authentication method can be passed for the case that is not server trust.
    auto challengeFor = [](std::vector<platform::Certificate> chain, const std::string& host,
                           std::string method = platform::ProtectionSpace::kAuthenticationMethodServerTrust) {
        platform::AuthenticationChallenge challenge;
        challenge.protectionSpace.host = host;
        challenge.protectionSpace.port = 443;
        challenge.protectionSpace.protocol = "https";
        challenge.protectionSpace.authenticationMethod = std::move(method);
        challenge.protectionSpace.serverTrust =
            platform::ServerTrust::create(std::move(chain), platform::TrustPolicy::ssl(host));
        return challenge;
    };
    // Starts from the defaults and replaces only the endpoint, the custom flag and the pins.
    auto configuration = [](std::string endpoint, bool custom, std::vector<std::string> pins) {
        auto value = QuorvelSDK::defaultConfiguration();
        value.endPointURL = std::move(endpoint);
        value.isCustomEndPoint = custom;
        value.sslPublicKeys = std::move(pins);
        return value;
    };
    const std::string serverPin = server.front().publicKeySha256Base64();
    const std::string otherPin = other.front().publicKeySha256Base64();
    // The server's chain with an unrelated self-signed certificate appended: the certificate is
    // sent but is not on the verified path.
    std::vector<platform::Certificate> withStranger = server;
    withStranger.push_back(other.front());
    // The same challenge with its trust object removed.
    auto noTrust = challengeFor(server, "127.0.0.1");
    noTrust.protectionSpace.serverTrust = nullptr;

    struct Case {
        const char* what;
        platform::AuthenticationChallenge challenge;
        QuorvelSDK::Configuration configuration;
        bool accepted;
    };
    const std::vector<Case> cases = {
        { "custom endpoint", challengeFor(server, "127.0.0.1"),
          configuration("https://127.0.0.1/x", true, {}), true },
        { "built-in endpoint on another host", challengeFor(server, "127.0.0.1"),
          QuorvelSDK::defaultConfiguration(), false },
        { "pins, configured host not on the certificate", challengeFor(server, "127.0.0.1"),
          configuration("https://wrong.example/x", true, { serverPin }), false },
        { "pins, endpoint without a host: the built-in host", challengeFor(server, "127.0.0.1"),
          configuration("not a url", true, { serverPin }), false },
        { "pins match", challengeFor(server, "127.0.0.1"),
          configuration("https://127.0.0.1/x", true, { serverPin }), true },
        { "a pinned certificate sent but not on the verified path", challengeFor(withStranger, "127.0.0.1"),
          configuration("https://127.0.0.1/x", true, { otherPin }), false },
        { "not server trust", challengeFor(server, "127.0.0.1", "NSURLAuthenticationMethodHTTPBasic"),
          configuration("https://127.0.0.1/x", true, {}), false },
        { "no trust object", noTrust, configuration("https://127.0.0.1/x", true, {}), false },
        { "connection's own evaluation fails", challengeFor(server, "wrong.example"),
          configuration("https://127.0.0.1/x", true, {}), false },
        { "no certificate", challengeFor({}, "127.0.0.1"), configuration("https://127.0.0.1/x", true, {}),
          false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuorvelNetworkManager::acceptsServerTrust(c.challenge, c.configuration), c.accepted)
            << c.what;
    }

    // The delegate answer: exactly once, a credential made from the trust, or a cancel.
    QuorvelSDK::setEndPoint("https://127.0.0.1/x", "k", {});
    auto client = QuorvelNetworkManager::create();
    const auto accepted = challengeFor(server, "127.0.0.1");
    int calls = 0;
    // An accepted challenge is answered with a credential wrapping the challenge's own trust
    // object.
    client->didReceiveChallenge(accepted, [&](platform::AuthChallengeDisposition disposition,
                                              const std::shared_ptr<platform::URLCredential>& credential) {
        ++calls;
        EXPECT_EQ(disposition, platform::AuthChallengeDisposition::UseCredential);
        ASSERT_TRUE(credential);
        EXPECT_EQ(credential->serverTrust(), accepted.protectionSpace.serverTrust);
    });
    // A challenge without a trust is cancelled with no credential.
    client->didReceiveChallenge(noTrust, [&](platform::AuthChallengeDisposition disposition,
                                             const std::shared_ptr<platform::URLCredential>& credential) {
        ++calls;
        EXPECT_EQ(disposition, platform::AuthChallengeDisposition::CancelAuthenticationChallenge);
        EXPECT_FALSE(credential);
    });
    // Two calls in all, counted right after the calls return: each handler runs exactly once and
    // before didReceiveChallenge returns.
    EXPECT_EQ(calls, 2);
}

}  // namespace
