/*
 * Tests how sessions decide whether to trust a TLS server, and the trust and certificate types
 * behind that decision. The fixture creates a fresh set of test certificates for each test and
 * starts loopback services with chosen identities. It makes sessions that share one delegate
 * queue, and TearDown invalidates every one of them and removes anchors added to the trust store.
 * RecordingDelegate answers challenges in a fixed way and records them, so tests can set the
 * server's request and handshake counts against the client's errors and challenges. The last tests
 * call ServerTrust and Certificate directly, checking the key digest against OpenSSL.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/net/ServerTrust.h"
#include "platform/net/TrustStore.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/TempDirectory.h"
#include "tools/loopback_service/LoopbackService.h"
#include "tools/loopback_service/TestCertificates.h"

namespace {

using lumaro::testing::LoopbackService;
using lumaro::testing::requestFor;
using lumaro::testing::TestCertificates;
using lumaro::testing::TestIdentity;
using platform::AuthChallengeDisposition;
using platform::Certificate;
using platform::ServerTrust;
using platform::TrustPolicy;
using platform::URLError;
using platform::URLSession;
using platform::URLSessionConfiguration;

// Answers every challenge as told, and remembers what it saw.
class RecordingDelegate : public platform::URLSessionDelegate {
public:
    // Default leaves the decision to the platform's evaluation. Accept offers the challenge's own
    // server trust as the credential. Cancel cancels the challenge. Drop lets the completion go
    // without calling it.
    enum class Answer { Default, Accept, Cancel, Drop };
    explicit RecordingDelegate(Answer answer) : m_answer(answer) {}

    // Records under the lock before answering, so a test that wakes on the task's completion finds
    // the challenge already stored.
    void didReceiveChallenge(const std::shared_ptr<URLSession>&,
                             const platform::AuthenticationChallenge& challenge,
                             ChallengeCompletion completion) override {
        {
            std::lock_guard lock(m_mutex);
            m_challenges.push_back(challenge);
            m_onMainThread = m_onMainThread || platform::RunLoop::main().isCurrentThreadMain();
            m_queue = platform::OperationQueue::current();
        }
        switch (m_answer) {
            case Answer::Default:
                completion(AuthChallengeDisposition::PerformDefaultHandling, nullptr);
                break;
            case Answer::Accept:
                // Answered later from another thread, as a delegate may.
                std::thread([completion, trust = challenge.protectionSpace.serverTrust] {
                    completion(AuthChallengeDisposition::UseCredential,
                               platform::URLCredential::forTrust(trust));
                }).detach();
                break;
            case Answer::Cancel:
                completion(AuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
                break;
            case Answer::Drop:
                break;  // never answers: dropping the completion cancels
        }
    }

    std::vector<platform::AuthenticationChallenge> challenges() const {
        std::lock_guard lock(m_mutex);
        return m_challenges;
    }
    bool sawMainThread() const {
        std::lock_guard lock(m_mutex);
        return m_onMainThread;
    }
    std::shared_ptr<platform::OperationQueue> queue() const {
        std::lock_guard lock(m_mutex);
        return m_queue;
    }

private:
    const Answer m_answer;
    mutable std::mutex m_mutex;
    std::vector<platform::AuthenticationChallenge> m_challenges;
    bool m_onMainThread { false };
    std::shared_ptr<platform::OperationQueue> m_queue;
};

class ServerTrustTests : public ::testing::Test {
protected:
    // Each test gets its own certificates in its own temporary folder. authority holds the
    // certificates parsed from the authority's PEM, for use as a session anchor.
    void SetUp() override {
        certificates = std::make_unique<TestCertificates>(TestCertificates::create(folder.path()));
        authority = Certificate::allFromPEM(certificates->authorityPEM());
        queue = platform::OperationQueue::create("trust tests");
    }
    // Invalidating cancels any pending task so that none outlives the fixture. Removing extra
    // anchors undoes addAnchorCertificate, so the test authority is not trusted in the next test.
    void TearDown() override {
        for (auto& session : sessions) {
            session->invalidateAndCancel();
        }
        platform::TrustStore::removeExtraAnchors();
    }

    std::unique_ptr<LoopbackService> serve(const TestIdentity& identity) {
        LoopbackService::Options options;
        options.certificateFile = identity.certificateFile;
        options.keyFile = identity.keyFile;
        return LoopbackService::start(options);
    }
    // Keeps every session for TearDown and gives each the fixture's queue for delegate calls,
    // which the challenge test compares against.
    std::shared_ptr<URLSession> makeSession(
        std::vector<Certificate> anchors,
        std::shared_ptr<platform::URLSessionDelegate> delegate = nullptr) {
        auto configuration = URLSessionConfiguration::defaultConfiguration();
        configuration.extraTrustAnchors = std::move(anchors);
        sessions.push_back(URLSession::create(configuration, std::move(delegate), queue));
        return sessions.back();
    }

    lumaro::testing::TempDirectory folder;
    std::unique_ptr<TestCertificates> certificates;
    std::vector<Certificate> authority;
    std::shared_ptr<platform::OperationQueue> queue;
    std::vector<std::shared_ptr<URLSession>> sessions;
};

TEST_F(ServerTrustTests, ACertificateOfATrustedAuthorityIsAccepted) {
    auto peer = serve(certificates->server());
    // As a session's own anchor.
    auto outcome = lumaro::testing::load(makeSession(authority), requestFor(peer->endpointURL()));
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    EXPECT_EQ(outcome.response->statusCode(), 405);  // the service answered (a GET)

    // As an anchor of the platform's trust store, by host name this time.
    ASSERT_TRUE(platform::TrustStore::addAnchorCertificate(certificates->authorityPEM()));
    // With no session anchors, only the trust store's added anchor can succeed. The name localhost
    // is accepted because the server certificate names it, as the subject summary check later
    // shows.
    outcome = lumaro::testing::load(makeSession({}),
                                    requestFor("https://localhost:" + std::to_string(peer->port()) + "/"));
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;

    // From the file the environment names.
    platform::TrustStore::removeExtraAnchors();
    ::setenv(platform::TrustStore::kExtraAnchorsFileVariable, certificates->authorityFile().c_str(), 1);
    // removeExtraAnchors ran first, so only the file the variable names can make this load
    // succeed. The same service is reached three times in this test.
    outcome = lumaro::testing::load(makeSession({}), requestFor(peer->endpointURL()));
    ::unsetenv(platform::TrustStore::kExtraAnchorsFileVariable);
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    EXPECT_EQ(peer->requestCount(), 3u);
}

TEST_F(ServerTrustTests, UntrustedServersFailBeforeTheyReceiveAnyRequest) {
    // identity refers into the fixture's certificates, which live until the test ends; anchored
    // says whether the session trusts the test authority.
    struct Case {
        const char* name;
        const TestIdentity& identity;
        bool anchored;
    };
    // The server's own certificate fails only because its authority is not anchored; the other
    // three fail even with the authority anchored.
    const Case cases[] = {
        { "unknown authority", certificates->server(), false },
        { "expired", certificates->expired(), true },
        { "wrong host", certificates->wrongHost(), true },
        { "self-signed", certificates->selfSigned(), true },
    };
    for (const auto& c : cases) {
        for (bool withDelegate : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (withDelegate ? " (delegate: default handling)" : ""));
            auto peer = serve(c.identity);
            auto delegate = withDelegate
                                ? std::make_shared<RecordingDelegate>(RecordingDelegate::Answer::Default)
                                : nullptr;
            auto request = requestFor(peer->endpointURL());
            request.setHTTPMethod("POST");
            // A POST with a body shows that even a request carrying data is stopped before any of
            // it reaches the service.
            request.setHTTPBody(platform::Data { 's', 'e', 'c', 'r', 'e', 't' });
            const auto outcome = lumaro::testing::load(
                makeSession(c.anchored ? authority : std::vector<Certificate> {}, delegate), request);
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code, URLError::ServerCertificateUntrusted);
            EXPECT_EQ(outcome.error->localizedDescription,
                      URLError::localizedDescription(URLError::ServerCertificateUntrusted, "127.0.0.1"));
            EXPECT_FALSE(outcome.response);
            EXPECT_EQ(peer->requestCount(), 0u);
            // The service counts the failed handshake on its own side, so the test runs the main
            // loop until the count appears rather than reading it at once.
            EXPECT_TRUE(lumaro::testing::waitFor([&] { return peer->failedHandshakes() == 1; }));
            if (delegate) {
                // Default handling still asks the delegate exactly once, and then the platform's
                // evaluation fails the task.
                EXPECT_EQ(delegate->challenges().size(), 1u);
            }
        }
    }
}

TEST_F(ServerTrustTests, TheDelegateSeesTheChallengeOnItsQueueAndDecides) {
    auto peer = serve(certificates->selfSigned());

    // Cancelling: the task ends as cancelled, and the server sees no request.
    auto cancelling = std::make_shared<RecordingDelegate>(RecordingDelegate::Answer::Cancel);
    // The self-signed service is not anchored, and cancelling makes the task end as Cancelled
    // rather than as untrusted.
    auto outcome = lumaro::testing::load(makeSession({}, cancelling), requestFor(peer->endpointURL()));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, URLError::Cancelled);
    EXPECT_EQ(peer->requestCount(), 0u);
    const auto challenges = cancelling->challenges();
    ASSERT_EQ(challenges.size(), 1u);
    // The protection space carries the host as written in the URL and the service's port. Its
    // server trust holds the single presented certificate and an SSL policy for that host.
    const auto& space = challenges[0].protectionSpace;
    EXPECT_EQ(space.host, "127.0.0.1");
    EXPECT_EQ(space.port, peer->port());
    EXPECT_EQ(space.protocol, "https");
    EXPECT_EQ(space.authenticationMethod, "NSURLAuthenticationMethodServerTrust");
    ASSERT_TRUE(space.serverTrust);
    ASSERT_EQ(space.serverTrust->certificates().size(), 1u);
    EXPECT_EQ(space.serverTrust->certificates()[0],
              Certificate::allFromPEM(certificates->selfSigned().certificatePEM)[0]);
    EXPECT_EQ(space.serverTrust->policy(), TrustPolicy::ssl("127.0.0.1"));
    EXPECT_FALSE(cancelling->sawMainThread());
    EXPECT_EQ(cancelling->queue(), queue);

    // A completion dropped unanswered cancels too.
    auto dropping = std::make_shared<RecordingDelegate>(RecordingDelegate::Answer::Drop);
    outcome = lumaro::testing::load(makeSession({}, dropping), requestFor(peer->endpointURL()));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, URLError::Cancelled);

    // Accepting the trust: the delegate's word stands over the platform's evaluation, once per
    // connection.
    auto accepting = std::make_shared<RecordingDelegate>(RecordingDelegate::Answer::Accept);
    auto session = makeSession({}, accepting);
    for (int i = 0; i < 2; ++i) {
        outcome = lumaro::testing::load(session, requestFor(peer->endpointURL()));
        ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    }
    EXPECT_EQ(peer->requestCount(), 2u);
    // Two requests but one challenge: the accepted connection is reused and not evaluated again.
    EXPECT_EQ(accepting->challenges().size(), 1u);
}

// One session's handles are reused from request to request, whatever the last one was: a refused
// connection, a plain request, a secure one, an untrusted server. Every new secure connection is
// still decided before the request goes out, and a verified one is reused.
TEST_F(ServerTrustTests, ReusedHandlesKeepEveryConnectionRule) {
    // Binding without listening keeps the port taken, so the first load is refused at connection
    // instead of reaching another server.
    lumaro::testing::ClosedLoopbackPort closed;  // nothing listens there yet
    auto delegate = std::make_shared<RecordingDelegate>(RecordingDelegate::Answer::Default);
    auto session = makeSession(authority, delegate);
    const auto refused = lumaro::testing::load(session, requestFor(closed.url("/")));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, URLError::CannotConnectToHost);

    // The retry, once a server listens there.
    closed.release();
    LoopbackService::Options options;
    options.port = closed.port();
    auto plain = LoopbackService::start(options);
    auto trusted = serve(certificates->server());
    auto untrusted = serve(certificates->selfSigned());
    struct Step {
        const char* what;
        std::string url;
        std::optional<URLError::Code> error;
    };
    const std::vector<Step> steps = {
        { "the retry", plain->baseURL() + "/", std::nullopt },
        { "a secure request after a plain one", trusted->endpointURL(), std::nullopt },
        { "an untrusted server", untrusted->endpointURL(), URLError::ServerCertificateUntrusted },
        { "the trusted server again", trusted->endpointURL(), std::nullopt },
        { "plain again", plain->baseURL() + "/", std::nullopt },
    };
    for (const auto& step : steps) {
        auto request = requestFor(step.url);
        request.setHTTPMethod("POST");
        request.setHTTPBody(platform::Data { 'k', 'e', 'y' });
        const auto outcome = lumaro::testing::load(session, request);
        // Mapping the error to an optional code lets both success and failure be compared with the
        // step's expectation.
        EXPECT_EQ(outcome.error ? std::optional(outcome.error->code) : std::nullopt, step.error) << step.what;
    }
    // The plain service gets the retry and plain again, and the trusted service gets both of its
    // steps. The untrusted service gets nothing, because its handshake fails first.
    EXPECT_EQ(plain->requestCount(), 2u);
    EXPECT_EQ(trusted->requestCount(), 2u);
    EXPECT_EQ(untrusted->requestCount(), 0u);
    // One connection to each server that answered; one challenge for each secure connection.
    EXPECT_EQ(plain->acceptedConnections(), 1u);
    EXPECT_EQ(trusted->acceptedConnections(), 1u);
    // One challenge is for the trusted server's first connection and one for the untrusted server;
    // the trusted server's second request reuses its verified connection.
    EXPECT_EQ(delegate->challenges().size(), 2u);
}

TEST_F(ServerTrustTests, EvaluationFollowsThePolicy) {
    const auto chain = [](const TestIdentity& identity) {
        return Certificate::allFromPEM(identity.certificatePEM);
    };
    struct Case {
        const char* name;
        std::vector<Certificate> chain;
        TrustPolicy policy;
        bool trusted;
    };
    // Host checks belong to the SSL policy. The wrong-host certificate passes the basic policy and
    // its own name, while an expired or self-signed certificate fails even the basic policy.
    const Case cases[] = {
        { "good, by IP", chain(certificates->server()), TrustPolicy::ssl("127.0.0.1"), true },
        { "good, by name", chain(certificates->server()), TrustPolicy::ssl("localhost"), true },
        { "good, other name", chain(certificates->server()), TrustPolicy::ssl("api.example.com"), false },
        { "wrong host, basic", chain(certificates->wrongHost()), TrustPolicy::basicX509(), true },
        { "wrong host, its own name", chain(certificates->wrongHost()), TrustPolicy::ssl("wrong.example"),
          true },
        { "wrong host, ssl", chain(certificates->wrongHost()), TrustPolicy::ssl("127.0.0.1"), false },
        { "expired, basic", chain(certificates->expired()), TrustPolicy::basicX509(), false },
        { "self-signed, basic", chain(certificates->selfSigned()), TrustPolicy::basicX509(), false },
        { "no certificate", {}, TrustPolicy::basicX509(), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trust starts with the basic policy. Evaluating with c.policy, and again after
        // setPolicy, must give the same verdict, so an override and a stored policy behave alike.
        auto trust = ServerTrust::create(c.chain, TrustPolicy::basicX509(), authority);
        const auto direct = trust->evaluate(c.policy);
        EXPECT_EQ(direct.trusted, c.trusted) << direct.failureReason;
        EXPECT_EQ(direct.failureReason.empty(), c.trusted);
        trust->setPolicy(c.policy);
        EXPECT_EQ(trust->evaluate().trusted, c.trusted);
    }
    // Without the authority as anchor, nothing of it is trusted.
    EXPECT_FALSE(ServerTrust::create(chain(certificates->server()), TrustPolicy::basicX509())->evaluate());
}

TEST_F(ServerTrustTests, PublicKeyDigestIsTheSha256OfTheSubjectPublicKeyInfo) {
    const auto server = Certificate::allFromPEM(certificates->server().certificatePEM).at(0);
    // Computed apart, from the key itself.
    const unsigned char* bytes = server.der().data();
    X509* parsed = d2i_X509(nullptr, &bytes, static_cast<long>(server.der().size()));
    ASSERT_NE(parsed, nullptr);
    unsigned char* info = nullptr;
    // Given a pointer to null, i2d_PUBKEY allocates the DER buffer itself and returns its length;
    // the buffer is freed with OPENSSL_free below.
    const int length = i2d_PUBKEY(X509_get0_pubkey(parsed), &info);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(info, static_cast<size_t>(length), digest);
    // Base64 of the 32-byte digest takes 44 characters plus the NUL that EVP_EncodeBlock writes,
    // which fits in 64. The returned length excludes the NUL.
    unsigned char encoded[64];
    const int encodedLength = EVP_EncodeBlock(encoded, digest, sizeof digest);
    EXPECT_EQ(server.subjectPublicKeyInfo(), platform::Data(info, info + length));
    EXPECT_EQ(server.publicKeySha256Base64(), std::string(reinterpret_cast<char*>(encoded), encodedLength));
    OPENSSL_free(info);
    X509_free(parsed);

    const auto other = Certificate::allFromPEM(certificates->expired().certificatePEM).at(0);
    // The expired identity's digest must differ, so the value depends on the key.
    EXPECT_NE(server.publicKeySha256Base64(), other.publicKeySha256Base64());
    EXPECT_EQ(server.subjectSummary(), "localhost");
    EXPECT_EQ(Certificate::allFromPEM(server.pem()), std::vector<Certificate> { server });
    EXPECT_TRUE(Certificate::allFromPEM("not a certificate").empty());
}

}  // namespace
