// The platform's transport rules: plain HTTP only to loopback, redirects only within the request's
// origin, and secure requests only on the TLS library the platform verifies servers with.
#include <gtest/gtest.h>

#include "platform/net/TLSBackend.h"
#include "platform/net/TransportSecurity.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/TempDirectory.h"
#include "tools/loopback_service/LoopbackService.h"
#include "tools/loopback_service/TestCertificates.h"

namespace {

using lumaro::testing::LoopbackReply;
using lumaro::testing::LoopbackService;
using lumaro::testing::requestFor;
using platform::TLSBackend;
using platform::TransportSecurity;
using platform::URL;
using platform::URLError;
using platform::URLSession;
using platform::URLSessionConfiguration;

// A text URL::parse refuses is recorded as a failure and replaced by a file URL, so the caller
// still gets a value and the test goes on.
URL parsed(const std::string& text) {
    auto url = URL::parse(text);
    EXPECT_TRUE(url) << text;
    return url.value_or(URL::fileURL("/"));
}

TEST(TransportRulesTests, LoopbackHostsOriginsAndTLSBackends) {
    const std::pair<const char*, bool> hosts[] = {
        { "localhost", true },
        { "LocalHost", true },
        { "127.0.0.1", true },
        { "127.255.255.254", true },
        { "::1", true },
        { "0:0:0:0:0:0:0:1", true },
        { "128.0.0.1", false },
        { "126.255.255.255", false },
        { "10.0.0.1", false },
        { "0.0.0.0", false },
        { "::", false },
        { "::ffff:127.0.0.1", false },
        { "example.com", false },
        { "localhost.example", false },
        { "127.0.0.1.example", false },
        { "", false },
    };
    for (const auto& [host, loopback] : hosts) {
        EXPECT_EQ(TransportSecurity::isLoopbackHost(host), loopback) << host;
    }

    const std::tuple<const char*, const char*, bool> origins[] = {
        { "https://a.example/x", "https://a.example/y?z", true },
        { "https://a.example/x", "https://A.EXAMPLE:443/", true },
        { "http://127.0.0.1/x", "http://127.0.0.1:80/y", true },
        { "https://a.example/x", "http://a.example/x", false },
        { "https://a.example/x", "https://b.example/x", false },
        { "https://a.example/x", "https://a.example:8443/x", false },
        { "http://127.0.0.1:8080/", "http://localhost:8080/", false },
    };
    for (const auto& [from, to, same] : origins) {
        EXPECT_EQ(TransportSecurity::isSameOrigin(parsed(from), parsed(to)), same) << from << " -> " << to;
    }

    constexpr unsigned long kOpenSSL3 = 0x30000100UL;
    // Every case passes the same linked value, so only the version text decides. OpenSSL/1.1.1w, a
    // bare OpenSSL/3, other backends, and texts that name OpenSSL only after another backend are
    // all rejected.
    const std::tuple<const char*, unsigned long, bool> backends[] = {
        { "OpenSSL/3.0.13", kOpenSSL3, true },
        { "OpenSSL/3.2.1 (GnuTLS/3.8.3)", kOpenSSL3, true },
        { "OpenSSL/1.1.1w", kOpenSSL3, false },
        { "GnuTLS/3.8.3", kOpenSSL3, false },
        { "wolfSSL/5.6.6", kOpenSSL3, false },
        { "LibreSSL/3.8.2", kOpenSSL3, false },
        { "BoringSSL", kOpenSSL3, false },
        { "(OpenSSL/3.0.13) GnuTLS/3.8.3", kOpenSSL3, false },
        { "OpenSSL/", kOpenSSL3, false },
        { "OpenSSL/3", kOpenSSL3, false },
        { "", kOpenSSL3, false },
    };
    for (const auto& [version, linked, supported] : backends) {
        EXPECT_EQ(TLSBackend::isSupported(version, linked), supported) << version;
    }
    // Unlike the cases above, this result depends on the libcurl and OpenSSL installed on the
    // machine that runs the test.
    EXPECT_TRUE(TLSBackend::isAvailable()) << "this machine's libcurl should run on the linked OpenSSL";
}

class TransportSecurityTests : public ::testing::Test {
protected:
    // The session anchors the test authority and has no delegate, so secure loopback services pass
    // the session's own evaluation.
    void SetUp() override {
        certificates = std::make_unique<lumaro::testing::TestCertificates>(
            lumaro::testing::TestCertificates::create(folder.path()));
        auto configuration = URLSessionConfiguration::defaultConfiguration();
        configuration.extraTrustAnchors = platform::Certificate::allFromPEM(certificates->authorityPEM());
        session = URLSession::create(configuration, nullptr, platform::OperationQueue::create("transport"));
    }
    // The availability override is reset before the session is ended, so no later test sees a
    // forced value.
    void TearDown() override {
        TLSBackend::setAvailableForTesting(std::nullopt);
        session->invalidateAndCancel();
    }

    std::unique_ptr<LoopbackService> serve(bool secure) {
        LoopbackService::Options options;
        if (secure) {
            options.certificateFile = certificates->server().certificateFile;
            options.keyFile = certificates->server().keyFile;
        }
        return LoopbackService::start(options);
    }
    // A POST carrying a secret header and body, as a report would.
    static platform::URLRequest post(const std::string& url) {
        auto request = requestFor(url);
        request.setHTTPMethod("POST");
        request.setValue("secret-key", "API-KEY");
        request.setHTTPBody(platform::Data { 'r', 'e', 'p', 'o', 'r', 't' });
        return request;
    }
    // A redirect reply carries only its status and a Location header, with no content type.
    static LoopbackReply redirect(int status, const std::string& location) {
        LoopbackReply reply;
        reply.status = status;
        reply.contentType = std::nullopt;
        reply.headers.emplace_back("Location", location);
        return reply;
    }

    lumaro::testing::TempDirectory folder;
    std::unique_ptr<lumaro::testing::TestCertificates> certificates;
    std::shared_ptr<URLSession> session;
};

TEST_F(TransportSecurityTests, PlainHTTPGoesOnlyToLoopbackAndIsRefusedBeforeAnyConnection) {
    // An unroutable address and a name: refused at once, not a failed connection or look-up.
    for (const char* url : { "http://192.0.2.1:9/api", "http://report.quorvel.example/api" }) {
        const auto outcome = lumaro::testing::load(session, post(url));
        ASSERT_TRUE(outcome.error) << url;
        EXPECT_EQ(outcome.error->code, URLError::PlainHTTPRefused) << url;
        EXPECT_EQ(outcome.error->localizedDescription,
                  URLError::localizedDescription(URLError::PlainHTTPRefused));
        // The failing URL is the text exactly as given, and no response is produced.
        EXPECT_EQ(outcome.error->failingURLString, url);
        EXPECT_FALSE(outcome.response);
    }
    // Loopback, by address and by name, is served.
    auto peer = serve(false);
    // The same service is reached by address and by name, so two requests reach it.
    for (const std::string& base : { peer->baseURL(), "http://localhost:" + std::to_string(peer->port()) }) {
        const auto outcome = lumaro::testing::load(session, post(base + "/api/v1.2/webservice.php"));
        ASSERT_FALSE(outcome.error) << base << ": " << outcome.error->localizedDescription;
    }
    EXPECT_EQ(peer->requestCount(), 2u);
}

TEST_F(TransportSecurityTests, RedirectsLeavingTheOriginAreRefusedWithNothingSentThere) {
    // elsewhere is only ever a redirect target; its zero counts at the end show that no redirect
    // reached it.
    auto elsewhere = serve(false);
    auto plain = serve(false);
    auto secure = serve(true);
    struct Case {
        const char* what;
        LoopbackService& origin;
        std::string location;
    };
    // The plain service's port is reused so the localhost cases differ from the origin only in
    // host name.
    const std::string port = std::to_string(plain->port());
    const Case cases[] = {
        { "another port", *plain, elsewhere->endpointURL() },
        { "another host name for the same address", *plain, "http://localhost:" + port + "/moved" },
        { "https to http", *secure, elsewhere->endpointURL() },
        { "https to http on the same port", *secure,
          "http://127.0.0.1:" + std::to_string(secure->port()) + "/" },
        { "a scheme-relative reference to another host", *plain, "//localhost:" + port + "/moved" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = c.origin.requestCount();
        const auto connectionsBefore = c.origin.acceptedConnections();
        // A 301 and a 307 are both refused, so each case adds two requests at the origin and none
        // elsewhere.
        for (int status : { 301, 307 }) {
            c.origin.enqueueReply(redirect(status, c.location));
            const auto outcome = lumaro::testing::load(session, post(c.origin.endpointURL()));
            ASSERT_TRUE(outcome.error) << status;
            EXPECT_EQ(outcome.error->code, URLError::RedirectRefused);
            // The failing URL is the origin's endpoint, not the refused location.
            EXPECT_EQ(outcome.error->failingURLString, c.origin.endpointURL());
            EXPECT_FALSE(outcome.response);
        }
        EXPECT_EQ(c.origin.requestCount(), before + 2);
        EXPECT_LE(c.origin.acceptedConnections(), connectionsBefore + 1);  // the one kept-alive connection
    }
    EXPECT_EQ(elsewhere->acceptedConnections(), 0u);
    EXPECT_EQ(elsewhere->requestCount(), 0u);
}

TEST_F(TransportSecurityTests, RedirectsWithinTheOriginAreFollowed) {
    struct Case {
        const char* what;
        bool secure;
        int status;
        std::string location;  // relative to the origin's base URL when it begins with "/"
        std::string method;    // of the request that follows
        bool withBody;
    };
    // 303, and 302 after a POST, go on as a GET without the body, while 307 and 308 repeat the
    // POST with its body. The API-KEY header is kept in each case because the redirect stays
    // within the origin.
    const Case cases[] = {
        { "307 repeats the request", false, 307, "/moved?x=1", "POST", true },
        { "308 over TLS", true, 308, "/moved", "POST", true },
        { "303 goes on as a GET", false, 303, "/moved", "GET", false },
        { "302 after a POST goes on as a GET", true, 302, "/moved", "GET", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto peer = serve(c.secure);
        // The service answers from its queue in order: first the redirect, then the JSON reply
        // that ends the task.
        peer->enqueueReply(redirect(c.status, c.location));
        peer->enqueueReply(LoopbackReply::json(200, R"({"success":true})"));
        const auto outcome = lumaro::testing::load(session, post(peer->endpointURL()));
        ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
        EXPECT_EQ(outcome.response->statusCode(), 200);
        // The response's URL is the redirect target, the base URL joined with the location.
        EXPECT_EQ(outcome.response->url().absoluteString(), peer->baseURL() + c.location);
        EXPECT_EQ(outcome.body(), R"({"success":true})");  // the redirect's own body is not kept
        ASSERT_EQ(peer->requestCount(), 2u);
        const auto followed = peer->requests().back();
        EXPECT_EQ(followed.target, c.location);
        EXPECT_EQ(followed.method, c.method);
        EXPECT_EQ(followed.header("API-KEY"), "secret-key");
        EXPECT_EQ(followed.body, c.withBody ? "report" : "");
    }

    // At most 16 redirects are followed.
    auto peer = serve(false);
    // kMaximumRedirects + 1 redirect replies are queued. The first request and kMaximumRedirects
    // followed ones all reach the service, and the redirect answering the last of them is refused.
    for (int i = 0; i < TransportSecurity::kMaximumRedirects + 1; ++i) {
        peer->enqueueReply(redirect(307, "/again"));
    }
    const auto outcome = lumaro::testing::load(session, post(peer->endpointURL()));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, URLError::HTTPTooManyRedirects);
    EXPECT_EQ(peer->requestCount(), static_cast<std::size_t>(TransportSecurity::kMaximumRedirects + 1));
}

TEST_F(TransportSecurityTests, WithoutTheVerifyingTLSLibrarySecureRequestsAreRefused) {
    auto secure = serve(true);
    auto plain = serve(false);
    // With the library forced unavailable, the secure request fails before any connection, as the
    // zero accepted connections confirm.
    TLSBackend::setAvailableForTesting(false);
    auto outcome = lumaro::testing::load(session, post(secure->endpointURL()));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, URLError::SecureConnectionUnavailable);
    EXPECT_EQ(secure->acceptedConnections(), 0u);
    // Plain loopback requests do not need it.
    outcome = lumaro::testing::load(session, post(plain->endpointURL()));
    EXPECT_FALSE(outcome.error);

    // nullopt returns to real detection, under which the secure request succeeds and is the
    // service's only request.
    TLSBackend::setAvailableForTesting(std::nullopt);
    outcome = lumaro::testing::load(session, post(secure->endpointURL()));
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    EXPECT_EQ(secure->requestCount(), 1u);
}

}  // namespace
