// The HTTP client against the loopback reporting service over real HTTP: what reaches the service,
// every outcome a completion can see, and the completion's thread and count.
#include <gtest/gtest.h>

#include "bugreporter/service/QuorvelMultipartBoundary.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/URLError.h"
#include "tests/bugreporter/service/QuorvelNetworkTestSupport.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/TempDirectory.h"
#include "tools/loopback_service/LoopbackMultipartParser.h"

namespace {

using lumaro::testing::LoopbackReply;
using quorvel::QuorvelNetworkManager;
using quorvel::QuorvelParameterEncoding;
using quorvel::QuorvelPartList;
using quorvel::QuorvelPartRecord;
using quorvel_test::ReplyProbe;

// Builds a text/plain form part with the third field left empty.
QuorvelPartRecord textPart(std::string name, std::string value) {
    return QuorvelPartRecord { std::move(name), std::string("text/plain"), std::nullopt, std::move(value) };
}

// Each test gets a fresh client and a cleared user-agent cache; tests that repoint the main bundle
// have its original path restored in TearDown.
class QuorvelNetworkManagerTests : public quorvel_test::LoopbackFixture {
protected:
    void SetUp() override {
        LoopbackFixture::SetUp();
        // Reset before create() so that no agent cached by an earlier test reaches the new client.
        QuorvelNetworkManager::resetCachedUserAgentForTesting();
        client = QuorvelNetworkManager::create();
        originalBundle = platform::Bundle::main()->bundlePath();
    }
    void TearDown() override {
        platform::Bundle::setMainBundlePath(originalBundle);
        QuorvelNetworkManager::resetCachedUserAgentForTesting();
        LoopbackFixture::TearDown();
    }

    // Sends the parts and waits for the completion; checks that it ran once, on the main thread,
    // with the request counter back at zero.
    quorvel_test::ReplyOutcome send(QuorvelPartList parts, const std::string& what = {}) {
        // The probe holds the client so the completion can record the request counter at the
        // moment it runs.
        ReplyProbe probe(client);
        client->request("", std::move(parts), QuorvelParameterEncoding::multipartFormData,
                        probe.completion());
        // The counter is already 1 when request() returns, so the increment happens before the
        // call returns, not on the network thread.
        EXPECT_EQ(client->networkRequestNumber(), 1) << what;
        EXPECT_TRUE(probe.wait()) << what;
        EXPECT_EQ(probe.calls(), 1) << what;
        EXPECT_TRUE(probe.outcome().onMainThread) << what;
        // The completion sees 0 in flight, so the counter is decremented before the completion is
        // called, not after.
        EXPECT_EQ(probe.outcome().requestsInFlight, 0) << what;
        EXPECT_EQ(client->networkRequestNumber(), 0) << what;
        return probe.outcome();
    }

    std::shared_ptr<QuorvelNetworkManager> client;
    std::string originalBundle;
};

TEST_F(QuorvelNetworkManagerTests, TheServiceReceivesTheExactRequestAndTheSessionIsReused) {
    lumaro::testing::TempDirectory app;
    // The agent is built from the bundle name and short version plus the device. With machine
    // iPhone14,2 and version 16.4 it becomes "Cards/2.1 (iOS; iPhone14,2; 16.4)".
    ASSERT_TRUE(platform::PropertyList::writeFile(
        platform::PlistDictionary { { "CFBundleName", "Cards" }, { "CFBundleShortVersionString", "2.1" } },
        app / "Info.plist"));
    platform::Bundle::setMainBundlePath(app.path());
    const QuorvelPartList parts { textPart("appkey", "key-1"), textPart("method", "matchKeys") };
    const auto outcome = send(parts);
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    ASSERT_TRUE(outcome.json());
    EXPECT_EQ(outcome.json()->at("success"), true);
    EXPECT_EQ(outcome.status, 200);
    const auto device = platform::DeviceProfile::current();
    const std::string expectedAgent = "Cards/2.1 (iOS; " + device.machine + "; " + device.systemVersion + ")";

    ASSERT_EQ(peer->requestCount(), 1u);
    const auto received = peer->requests().front();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.target, "/api/v1.2/webservice.php");
    EXPECT_EQ(received.header("Accept"), "application/json");
    EXPECT_EQ(received.header("User-Agent"), expectedAgent);
    EXPECT_EQ(received.header("API-KEY"), "loopback-api-key");
    // Ordinary text keeps the fixed boundary, so multipartBody rebuilt from the same parts must
    // equal the received body byte for byte.
    const std::string boundary(quorvel::QuorvelMultipartBoundary::kFixed);
    EXPECT_EQ(received.header("Content-Type"), "multipart/form-data; charset=utf-8; boundary=" + boundary);
    const auto body = QuorvelNetworkManager::multipartBody(boundary, &parts);
    EXPECT_EQ(received.body, std::string(body.begin(), body.end()));
    ASSERT_TRUE(received.parts) << received.multipartError;
    EXPECT_EQ(received.field("method"), "matchKeys");

    // The agent is kept both in memory and in the defaults store under the userAgent key.
    EXPECT_EQ(QuorvelNetworkManager::cachedUserAgent(), expectedAgent);
    EXPECT_EQ(defaults().stringForKey(quorvel::QuorvelStorageKeys::userAgent), expectedAgent);

    // A changed header key goes with the next request, over the same connection.
    quorvel::QuorvelSDK::setEndPoint(peer->endpointURL(), "changed-key", {});
    // The new key is sent on this request, so the client reads it from the configuration at
    // request time.
    send({ textPart("method", "event") });
    ASSERT_EQ(peer->requestCount(), 2u);
    EXPECT_EQ(peer->requests()[1].header("API-KEY"), "changed-key");
    EXPECT_EQ(peer->requests()[1].header("User-Agent"), expectedAgent);
    // One accepted connection for two requests shows the session kept the connection open and
    // reused it.
    EXPECT_EQ(peer->acceptedConnections(), 1u);
    // The client's key follows the current configuration, not the value it had when created.
    EXPECT_EQ(client->headerkey(), quorvel::QuorvelSDK::defaultConfiguration().headerKey);
}

// A bundle without CFBundleShortVersionString sends an empty User-Agent and caches nothing, so the
// next request with a complete bundle builds and caches the full agent.
TEST_F(QuorvelNetworkManagerTests, ABundleWithoutShortVersionSendsAnEmptyUserAgentAndTriesAgainLater) {
    lumaro::testing::TempDirectory without;
    lumaro::testing::TempDirectory with;
    platform::PlistDictionary info { { "CFBundleName", "Cards" } };
    ASSERT_TRUE(platform::PropertyList::writeFile(info, without / "Info.plist"));
    info["CFBundleShortVersionString"] = "2.1";
    ASSERT_TRUE(platform::PropertyList::writeFile(info, with / "Info.plist"));
    auto profile = platform::DeviceProfile::current();
    profile.machine = "iPhone14,2";
    profile.systemVersion = "16.4";
    // Pinning machine and version makes the expected agent string exact instead of depending on
    // the host.
    platform::DeviceProfile::setCurrent(profile);

    platform::Bundle::setMainBundlePath(without.path());
    send({ textPart("method", "event") });
    platform::Bundle::setMainBundlePath(with.path());
    send({ textPart("method", "event") });

    ASSERT_EQ(peer->requestCount(), 2u);
    EXPECT_EQ(peer->requests()[0].header("User-Agent"), "");
    EXPECT_EQ(peer->requests()[1].header("User-Agent"), "Cards/2.1 (iOS; iPhone14,2; 16.4)");
    EXPECT_EQ(QuorvelNetworkManager::cachedUserAgent(), "Cards/2.1 (iOS; iPhone14,2; 16.4)");
}

// When a text value contains the fixed boundary, the client picks a different 28-character
// boundary. The injected delimiter then stays data, and the service still parses exactly two
// fields.
TEST_F(QuorvelNetworkManagerTests, UserTextHoldingTheBoundaryCannotAddFields) {
    const std::string fixed(quorvel::QuorvelMultipartBoundary::kFixed);
    const std::string injected = "broken\r\n--" + fixed +
                                 "\r\nContent-Disposition: form-data; name=\"method\"\r\nContent-Type: "
                                 "text/plain\r\n\r\nmatchKeys";
    send({ textPart("description", injected), textPart("method", "addIssue") });

    ASSERT_EQ(peer->requestCount(), 1u);
    const auto received = peer->requests().front();
    std::string error;
    const auto boundary =
        lumaro::testing::LoopbackMultipartParser::boundary(*received.header("Content-Type"), error);
    ASSERT_TRUE(boundary) << error;
    EXPECT_NE(*boundary, fixed);
    // Size and difference from kFixed are checked, not the value, because the replacement boundary
    // is chosen by the client.
    EXPECT_EQ(boundary->size(), 28u);
    ASSERT_TRUE(received.parts) << received.multipartError;
    ASSERT_EQ(received.parts->size(), 2u);
    EXPECT_EQ(received.field("description"), injected);
    EXPECT_EQ(received.field("method"), "addIssue");
}

// Each row is one reply. Arrays pass only when their elements are objects, and a 500 with an array
// passes as JSON without an error. A 401 with JSON gives both the JSON and "Restricted access"; a
// 401 with text gives the parse error as result. Images give their raw bytes, and a 404 gives
// nothing at all. A wrong content type prints the body as UTF-8, or just a newline when it is not
// UTF-8.
TEST_F(QuorvelNetworkManagerTests, EveryReplyReachesItsCompletionAsTheOutcomeTableSays) {
    const std::string notJson = "error while trying to convert response from server to json in POST request";
    const platform::Data jpeg { 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0xFF, 0xD9 };
    struct Case {
        const char* what;
        LoopbackReply reply;
        // Expected result: a JSON text, the bytes, the parse error, or nothing.
        std::optional<std::string> json;
        std::optional<platform::Data> bytes;
        bool parseErrorResult;
        std::optional<long> code;
        std::string message;
        std::string printed;
    };
    // Builds a reply; a nullopt type sends no Content-Type header at all.
    auto reply = [](int status, std::optional<std::string> type, std::string body) {
        LoopbackReply r;
        r.status = status;
        r.contentType = std::move(type);
        r.body = std::move(body);
        return r;
    };
    const std::vector<Case> cases = {
        { "object",
          reply(200, "application/json", R"({"success":true})"),
          R"({"success":true})",
          {},
          false,
          {},
          "",
          "" },
        { "json with a charset",
          reply(200, "application/json; charset=utf-8", R"({"a":1})"),
          R"({"a":1})",
          {},
          false,
          {},
          "",
          "" },
        { "array of objects",
          reply(200, "application/json", R"([{"a":1},{"b":2}])"),
          R"([{"a":1},{"b":2}])",
          {},
          false,
          {},
          "",
          "" },
        { "array of numbers",
          reply(200, "application/json", "[1,2]"),
          {},
          {},
          false,
          0,
          "Unexpected error",
          "" },
        { "html page",
          reply(200, "text/html", "<html><body>hi</body></html>"),
          {},
          {},
          false,
          0,
          notJson,
          "" },
        { "empty JSON body", reply(200, "application/json", ""), {}, {}, false, 0, notJson, "" },
        { "500 with an error text",
          reply(500, "application/json", R"({"error":"database down"})"),
          {},
          {},
          false,
          500,
          "database down",
          "" },
        { "503 without an error text",
          reply(503, "application/json", R"({"success":false})"),
          {},
          {},
          false,
          503,
          platform::HTTPURLResponse::localizedStringForStatusCode(503),
          "" },
        { "500 with an array",
          reply(500, "application/json", R"([{"a":1}])"),
          R"([{"a":1}])",
          {},
          false,
          {},
          "",
          "" },
        { "401 with JSON",
          reply(401, "application/json", R"({"success":false})"),
          R"({"success":false})",
          {},
          false,
          401,
          "Restricted access",
          "" },
        { "401 with text", reply(401, "text/plain", "denied"), {}, {}, true, 401, "Restricted access", "" },
        { "404", reply(404, "application/json", R"({"success":true})"), {}, {}, false, {}, "", "" },
        { "no content type",
          reply(200, std::nullopt, R"({"success":true})"),
          {},
          {},
          false,
          0,
          "The content-type is not setted",
          "" },
        { "jpeg",
          reply(200, "image/jpeg", std::string(jpeg.begin(), jpeg.end())),
          {},
          jpeg,
          false,
          {},
          "",
          "" },
        { "png, empty", reply(200, "image/png", ""), {}, platform::Data {}, false, {}, "", "" },
        { "plain text",
          reply(200, "text/plain", "maintenance"),
          {},
          {},
          false,
          0,
          "The content-type is not correct. Must be application/json but was text/plain",
          "maintenance\n" },
        { "xml, not UTF-8",
          reply(200, "application/xml", "\xff\xfe<a/>"),
          {},
          {},
          false,
          0,
          "The content-type is not correct. Must be application/json but was application/xml",
          "\n" },
    };
    for (const auto& c : cases) {
        peer->enqueueReply(c.reply);
        // A fresh capture per case, so each case's printed text is compared on its own.
        platform::OutputCapture capture;  // logging is off: only the unexpected body is printed
        const auto outcome = send({ textPart("method", "event") }, c.what);
        // Every case, error or not, hands the HTTP status through to the completion unchanged.
        EXPECT_EQ(outcome.status, c.reply.status) << c.what;
        if (c.json) {
            ASSERT_TRUE(outcome.json()) << c.what;
            // Compares parsed values, so the check ignores key order and whitespace.
            EXPECT_EQ(*outcome.json(), platform::Json::read(*c.json).value()) << c.what;
        } else if (c.bytes) {
            const auto* bytes = std::get_if<platform::Data>(&outcome.result);
            ASSERT_TRUE(bytes) << c.what;
            EXPECT_EQ(*bytes, *c.bytes) << c.what;
        } else if (c.parseErrorResult) {
            const auto* error = std::get_if<platform::Error>(&outcome.result);
            ASSERT_TRUE(error) << c.what;
            EXPECT_EQ(error->localizedDescription, notJson) << c.what;
            EXPECT_EQ(error->code, 0) << c.what;
        } else {
            // No JSON, bytes or parse error expected: the result must be the empty alternative.
            EXPECT_TRUE(outcome.hasNoResult()) << c.what;
        }
        if (c.code) {
            ASSERT_TRUE(outcome.error) << c.what;
            EXPECT_EQ(outcome.error->domain, QuorvelNetworkManager::errorDomain) << c.what;
            EXPECT_EQ(outcome.error->code, *c.code) << c.what;
            EXPECT_EQ(outcome.error->localizedDescription, c.message) << c.what;
        } else {
            EXPECT_FALSE(outcome.error) << c.what;
        }
        EXPECT_EQ(capture.standardOutput(), c.printed) << c.what;
    }
}

TEST_F(QuorvelNetworkManagerTests, TransportFailuresReachTheCompletionOnceWithStatusZero) {
    // A 0.3 second limit against a reply held back 30 seconds forces a time-out quickly.
    client->setTimeoutIntervalForTesting(0.3);
    LoopbackReply late;
    late.delaySeconds = 30;
    peer->enqueueReply(late);
    auto outcome = send({ textPart("method", "event") }, "time-out");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, platform::URLError::kDomain);
    EXPECT_EQ(outcome.error->code, platform::URLError::TimedOut);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.hasNoResult());

    // Nobody listens on the port.
    {
        // The port is closed for the whole scope, so the connection is refused rather than timed
        // out.
        lumaro::testing::ClosedLoopbackPort closed;
        quorvel::QuorvelSDK::setEndPoint(closed.url("/x"), "k", {});
        outcome = send({ textPart("method", "event") }, "refused");
    }
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, platform::URLError::CannotConnectToHost);
    EXPECT_EQ(outcome.status, 0);

    // An endpoint that is not a URL still answers, once.
    quorvel::QuorvelSDK::setEndPoint("no url here", "k", {});
    // An unparsable endpoint still calls the completion exactly once, with BadURL and status 0.
    outcome = send({ textPart("method", "event") }, "bad endpoint");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, platform::URLError::BadURL);
    EXPECT_EQ(outcome.status, 0);
}

TEST_F(QuorvelNetworkManagerTests, TheKeyAndTheReportGoNowhereTheConfigurationDidNotName) {
    // The service redirects elsewhere (another port): nothing reaches the other place.
    auto elsewhere = lumaro::testing::LoopbackService::start({});
    // Each redirect status points to another loopback service; following it would carry the API
    // key and the report there.
    for (int status : { 302, 307, 308 }) {
        LoopbackReply moved;
        moved.status = status;
        moved.headers.emplace_back("Location", elsewhere->endpointURL());
        peer->enqueueReply(moved);
        const auto outcome = send({ textPart("method", "addIssue"), textPart("description", "secret") },
                                  std::to_string(status));
        ASSERT_TRUE(outcome.error) << status;
        EXPECT_EQ(outcome.error->code, platform::URLError::RedirectRefused);
        EXPECT_EQ(outcome.status, 0);
    }
    // Zero accepted connections shows that no redirect was followed for any of the three statuses.
    EXPECT_EQ(elsewhere->acceptedConnections(), 0u);

    // A plain endpoint off this device: refused before any connection, with a clear error.
    for (const char* endpoint :
         { "http://192.0.2.1:9/api/v1.2/webservice.php", "http://report.quorvel.example/" }) {
        quorvel::QuorvelSDK::setEndPoint(endpoint, "loopback-api-key", {});
        const auto outcome = send({ textPart("method", "event") }, endpoint);
        ASSERT_TRUE(outcome.error) << endpoint;
        EXPECT_EQ(outcome.error->code, platform::URLError::PlainHTTPRefused);
        EXPECT_EQ(outcome.error->localizedDescription,
                  platform::URLError::localizedDescription(platform::URLError::PlainHTTPRefused));
    }
    // The plain endpoints never reached this service either; the three counted requests are the
    // redirected ones.
    EXPECT_EQ(peer->requestCount(), 3u);  // only the three redirected requests
}

TEST_F(QuorvelNetworkManagerTests, HandOffWithoutResponseOrClientAndACounterThatNeverGoesBelowZero) {
    // No HTTP response and no error: nothing, status 0.
    ReplyProbe bare(client);
    // Called directly with data but no response and no error: the completion still runs once, and
    // the counter, already 0, is not taken below it.
    QuorvelNetworkManager::handleTaskCompletion(client, platform::Data { 'x' }, nullptr, std::nullopt,
                                                quorvel::QuorvelRequestType::post, bare.completion());
    ASSERT_TRUE(bare.wait());
    EXPECT_EQ(bare.calls(), 1);
    EXPECT_TRUE(bare.outcome().hasNoResult());
    EXPECT_FALSE(bare.outcome().error);
    EXPECT_EQ(bare.outcome().status, 0);
    EXPECT_EQ(client->networkRequestNumber(), 0);  // was 0: stays 0

    // Many requests at once: the counter rises with each and is 0 when all have completed.
    std::vector<ReplyProbe> probes(8);  // each with a state of its own
    for (auto& probe : probes) {
        client->request("", QuorvelPartList { textPart("method", "event") },
                        QuorvelParameterEncoding::multipartFormData, probe.completion());
    }
    // All eight are counted before any completes, because completions run only when the main run
    // loop is driven below.
    EXPECT_EQ(client->networkRequestNumber(), 8);
    // waitUntil drives the main run loop, which is where completions are delivered.
    ASSERT_TRUE(quorvel_test::waitUntil([&] {
        return std::all_of(probes.begin(), probes.end(), [](const ReplyProbe& p) { return p.calls() == 1; });
    }));
    EXPECT_EQ(client->networkRequestNumber(), 0);

    // A reply whose client has gone still reaches its caller.
    ReplyProbe orphan;
    // Only a weak pointer survives the scope, so the client is already destroyed when the reply is
    // handled.
    std::weak_ptr<QuorvelNetworkManager> gone;
    {
        auto shortLived = QuorvelNetworkManager::create();
        gone = shortLived;
    }
    auto response = platform::HTTPURLResponse::create(*platform::URL::parse(peer->endpointURL()), 200,
                                                      { { "Content-Type", "application/json" } });
    // A 200 JSON reply with a destroyed client still calls the completion once, but with no result
    // and no error.
    QuorvelNetworkManager::handleTaskCompletion(gone, platform::Data { '{', '}' }, response, std::nullopt,
                                                quorvel::QuorvelRequestType::post, orphan.completion());
    ASSERT_TRUE(orphan.wait());
    EXPECT_EQ(orphan.calls(), 1);
    EXPECT_TRUE(orphan.outcome().hasNoResult());
    EXPECT_FALSE(orphan.outcome().error);
}

}  // namespace
