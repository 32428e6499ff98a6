/*
 * Tests URLSession against a loopback HTTP peer started fresh for each test: the bytes the peer
 * receives, the replies and errors the completion handler gets, cancellation, connection reuse and
 * limits, and invalidation. The fixture builds a peer, a delegate queue and a session in that
 * order. Tests queue replies on the peer before sending, so the peer answers the next request with
 * them. Afterwards they read back what the peer recorded (requests, connections, counts). Two
 * tests drive the session from several threads at once to catch requests that are started but
 * never sent.
 */
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <thread>
#include <vector>

#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tools/loopback_service/LoopbackService.h"

namespace {

using lumaro::testing::CompletionProbe;
using lumaro::testing::LoopbackReply;
using lumaro::testing::LoopbackService;
using lumaro::testing::requestFor;
using lumaro::testing::waitFor;
using platform::URLError;
using platform::URLSession;
using platform::URLSessionConfiguration;

// Each test gets its own peer, queue and session, so request counts and connection numbers always
// start from zero.
class URLSessionTests : public ::testing::Test {
protected:
    void SetUp() override {
        peer = LoopbackService::start({});
        queue = platform::OperationQueue::create("test delegate queue");
        // With no delegate, completion handlers run on `queue`, which the first test checks by
        // identity.
        session = URLSession::create(URLSessionConfiguration::defaultConfiguration(), nullptr, queue);
    }
    void TearDown() override {
        // The session is invalidated and its tasks cancelled before the peer stops.
        session->invalidateAndCancel();
        peer->stop();
    }

    // Both idle tests send kThreads × kRequestsEach = 3 × 20 = 60 requests, and the second queues
    // exactly that many replies, so the two constants bound both.
    static constexpr int kThreads = 3;
    static constexpr int kRequestsEach = 20;

    // kThreads threads each send kRequestsEach requests, one after the other; answers how many of
    // each thread's were answered without error.
    std::vector<int> requestFromThreads() {
        std::vector<std::thread> threads;
        threads.reserve(kThreads);
        std::vector<int> answered(kThreads, 0);
        for (int t = 0; t < kThreads; ++t) {
            // `t` is captured by value and `answered` by reference. Each thread writes only its
            // own slot, and every thread is joined before `answered` is read, so no lock is
            // needed.
            threads.emplace_back([&, t] {
                for (int i = 0; i < kRequestsEach; ++i) {
                    // The promise sits in a shared_ptr copied into the handler, so a handler that
                    // fires after this thread gave up still has a live promise to set.
                    auto reply = std::make_shared<std::promise<bool>>();
                    auto outcome = reply->get_future();
                    session
                        ->dataTask(requestFor(peer->baseURL() + "/ping"),
                                   [reply](auto, auto, const std::optional<platform::Error>& error) {
                                       // True means the request finished without an error; a reply
                                       // with any status counts as answered.
                                       reply->set_value(!error);
                                   })
                        ->resume();
                    // Far shorter than the session's idle wait: a lost wake-up shows as a request left
                    // waiting.
                    if (outcome.wait_for(std::chrono::seconds(5)) != std::future_status::ready ||
                        !outcome.get()) {
                        // A time-out or an error ends this thread's run early, leaving its slot
                        // below kRequestsEach, so the vector comparison shows which thread lost a
                        // request.
                        return;
                    }
                    ++answered[t];
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        return answered;
    }

    std::unique_ptr<LoopbackService> peer;
    std::shared_ptr<platform::OperationQueue> queue;
    std::shared_ptr<URLSession> session;
};

TEST_F(URLSessionTests, RequestReachesThePeerExactlyAndTheReplyComesBackOnTheDelegateQueue) {
    platform::Data body;
    using namespace std::string_literals;
    // The `s` suffix builds the std::string from the whole literal, keeping its embedded zero
    // byte; without it the string would stop at that byte.
    const std::string text =
        "--B\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n\xff\x00\x01 bytes\r\n--B--\r\n"s;
    body.assign(text.begin(), text.end());
    // Adds a second zero byte at offset 10, so body.size() is one more than the text; the
    // Content-Length check uses that grown size.
    body.insert(body.begin() + 10, 0);  // a NUL inside the body

    auto request = requestFor(peer->baseURL() + "/api/v1.2/webservice.php?trace=1");
    request.setHTTPMethod("POST");
    request.setValue("application/json", "Accept");
    request.setValue("Cards/2.1 (iOS; iPhone14,2; 16.4)", "User-Agent");
    request.setValue("0123456789abcd", "API-KEY");
    request.setValue("multipart/form-data; charset=utf-8; boundary=B", "Content-Type");
    request.setHTTPBody(body);

    // Queued before the load, so this reply answers the request below. It has two X-Trace fields
    // with the same name.
    LoopbackReply reply = LoopbackReply::json(201, R"({"success":true})");
    reply.contentType = "application/json; charset=utf-8";
    reply.headers.emplace_back("X-Trace", "a");
    reply.headers.emplace_back("X-Trace", "b");
    peer->enqueueReply(reply);

    // `outcome` holds what the completion handler received, and on which thread and queue it ran.
    const auto outcome = lumaro::testing::load(session, request);

    ASSERT_EQ(peer->requestCount(), 1u);
    const auto received = peer->requests().front();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.target, "/api/v1.2/webservice.php?trace=1");
    EXPECT_EQ(received.header("User-Agent"), "Cards/2.1 (iOS; iPhone14,2; 16.4)");
    EXPECT_EQ(received.header("API-KEY"), "0123456789abcd");
    EXPECT_EQ(received.header("Accept"), "application/json");
    EXPECT_EQ(received.header("Content-Type"), "multipart/form-data; charset=utf-8; boundary=B");
    // Content-Length must equal the full body, zero bytes included, so the body was not cut at a
    // NUL.
    EXPECT_EQ(received.header("Content-Length"), std::to_string(body.size()));
    // A body this size is sent at once, without an Expect header.
    EXPECT_FALSE(received.header("Expect"));
    EXPECT_EQ(received.body, std::string(body.begin(), body.end()));

    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode(), 201);
    EXPECT_EQ(outcome.response->mimeType(), "application/json");
    // The lookup ignores case, and the two X-Trace fields come back joined as "a, b" in the order
    // sent.
    EXPECT_EQ(outcome.response->value("x-trace"), "a, b");
    EXPECT_EQ(outcome.body(), R"({"success":true})");
    // The handler ran on the delegate queue given at creation, not on the main thread.
    EXPECT_FALSE(outcome.ranOnMainThread);
    EXPECT_EQ(outcome.queue, queue);
}

// A 404 with no Content-Type and no body gives no MIME type, but data that is present and empty.
TEST_F(URLSessionTests, RepliesWithoutContentTypeOrBodyKeepThatShape) {
    LoopbackReply reply;
    reply.status = 404;
    reply.contentType = std::nullopt;
    peer->enqueueReply(reply);
    const auto outcome = lumaro::testing::load(session, requestFor(peer->baseURL() + "/missing"));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.response->statusCode(), 404);
    EXPECT_FALSE(outcome.response->mimeType());
    ASSERT_TRUE(outcome.data);  // an empty body is empty data, not none
    EXPECT_TRUE(outcome.data->empty());
}

// Four ways a load can fail, each mapped to its URLError code and text: time-out, dropped
// connection, refused connection and a non-HTTP URL.
TEST_F(URLSessionTests, TransportFailuresGiveThePlatformsErrors) {
    // A reply later than the request's idle time-out.
    LoopbackReply late;
    late.delaySeconds = 30;
    peer->enqueueReply(late);
    auto slow = requestFor(peer->endpointURL());
    // A 0.3 s idle time-out against a reply delayed 30 s, so the time-out fires first and no
    // response or data is delivered.
    slow.setTimeoutInterval(0.3);
    auto outcome = lumaro::testing::load(session, slow);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, "NSURLErrorDomain");
    EXPECT_EQ(outcome.error->code, URLError::TimedOut);
    EXPECT_EQ(outcome.error->localizedDescription, "The request timed out.");
    // The error carries the URL that was requested.
    EXPECT_EQ(outcome.error->failingURLString, peer->endpointURL());
    EXPECT_FALSE(outcome.response);
    EXPECT_FALSE(outcome.data);

    // The peer closes the connection instead of answering (a fresh session: a fresh connection).
    auto fresh = URLSession::create(URLSessionConfiguration::defaultConfiguration(), nullptr, queue);
    LoopbackReply closing;
    closing.closeWithoutReply = true;
    peer->enqueueReply(closing);
    outcome = lumaro::testing::load(fresh, requestFor(peer->endpointURL()));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, URLError::NetworkConnectionLost);
    EXPECT_EQ(outcome.error->localizedDescription, "The network connection was lost.");
    // TearDown only invalidates `session`, so this extra session is ended here.
    fresh->invalidateAndCancel();

    // Nobody listens on the port.
    {
        // The closed port lives only inside this block; the outcome is taken while it exists.
        lumaro::testing::ClosedLoopbackPort closed;
        outcome = lumaro::testing::load(session, requestFor(closed.url("/")));
    }
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, URLError::CannotConnectToHost);
    EXPECT_EQ(outcome.error->localizedDescription, "Could not connect to the server.");

    // Not an HTTP address.
    outcome = lumaro::testing::load(session, platform::URLRequest(platform::URL::fileURL("/etc/hostname")));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, URLError::UnsupportedURL);
}

// Cancelling a running task, or one never started, completes it exactly once with Cancelled.
TEST_F(URLSessionTests, CancelEndsATaskOnceWithTheCancelledError) {
    LoopbackReply late;
    late.delaySeconds = 30;
    peer->enqueueReply(late);
    CompletionProbe running;
    auto task = session->dataTask(requestFor(peer->endpointURL()), running.handler());
    task->resume();
    // Waits until the peer holds the request, so the cancel hits a task that is in flight, not one
    // still queued in the session.
    ASSERT_TRUE(waitFor([&] { return peer->requestCount() == 1; }));
    task->cancel();
    // A second cancel must add no second completion; calls() below checks that.
    task->cancel();
    ASSERT_TRUE(running.wait());
    EXPECT_EQ(running.outcome().error->code, URLError::Cancelled);
    EXPECT_EQ(running.outcome().error->localizedDescription, "cancelled");
    EXPECT_EQ(task->state(), platform::URLSessionDataTask::State::Completed);

    // A task cancelled before it started completes too, without reaching the peer.
    CompletionProbe suspended;
    auto never = session->dataTask(requestFor(peer->endpointURL()), suspended.handler());
    // Cancelled before resume; the later resume must not send it.
    never->cancel();
    never->resume();
    ASSERT_TRUE(suspended.wait());
    EXPECT_EQ(suspended.outcome().error->code, URLError::Cancelled);
    // The count is still 1, the first task's request only, so the cancelled task never reached the
    // peer.
    EXPECT_EQ(peer->requestCount(), 1u);
    // Spins the main loop 50 ms with a predicate that never holds, giving any late duplicate
    // completion time to show in calls().
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(running.calls(), 1);
    EXPECT_EQ(suspended.calls(), 1);
}

// Four requests made one after another travel over the peer's first connection, numbered 1.
TEST_F(URLSessionTests, SequentialRequestsReuseOneConnection) {
    for (int i = 0; i < 4; ++i) {
        const auto outcome = lumaro::testing::load(session, requestFor(peer->baseURL() + "/ping"));
        ASSERT_FALSE(outcome.error);
    }
    EXPECT_EQ(peer->requestCount(), 4u);
    EXPECT_EQ(peer->acceptedConnections(), 1u);
    for (const auto& request : peer->requests()) {
        EXPECT_EQ(request.connection, 1u);
    }
}

// A session's easy handle serves one request after another, keeping its settings while they stay the
// same: whatever came before, each request reaches the peer exactly as a fresh session sends it.
TEST_F(URLSessionTests, ARequestOnAReusedHandleReachesThePeerAsFromAFreshSession) {
    // One step of the sequence: the request to send and whether the peer first answers with a
    // redirect.
    struct Case {
        const char* what;
        const char* method;
        const char* path;
        std::vector<std::pair<std::string, std::string>> fields;
        std::optional<std::string> body;
        bool redirected { false };  // answered with a redirect within the origin, to /a
    };
    const std::vector<std::pair<std::string, std::string>> form { { "Accept", "application/json" },
                                                                  { "API-KEY", "k1" },
                                                                  { "Content-Type", "text/plain" } };
    // Order matters: each case runs on the handle the previous one left. For example, an empty
    // body follows a longer one, a GET follows POSTs, and a POST repeats right after its
    // redirected twin.
    const std::vector<Case> cases {
        { "a first POST", "POST", "/a", form, std::string("one") },
        { "the same settings, another body", "POST", "/a", form, std::string("a longer second body") },
        { "the same settings, an empty body", "POST", "/a", form, std::string() },
        { "a GET with its own field", "GET", "/b?x=1", { { "X-Only", "1" } }, std::nullopt },
        { "a PUT", "PUT", "/c", form, std::string("put") },
        { "a POST after the PUT", "POST", "/a", form, std::string("one") },
        { "another key",
          "POST",
          "/a",
          { { "Accept", "application/json" }, { "API-KEY", "k2" } },
          std::string("one") },
        { "a redirected POST", "POST", "/r", form, std::string("two"), true },
        { "the same POST after its redirect", "POST", "/r", form, std::string("two") },
        { "a HEAD", "HEAD", "/h", {}, std::nullopt },
        { "an empty field", "POST", "/a", { { "X-Empty", "" } }, std::string("three") },
    };
    // Sends one case on `on` and returns only the requests the peer got during this call, sliced
    // from the count taken before the load.
    const auto send = [&](const std::shared_ptr<URLSession>& on, const Case& c) {
        auto request = requestFor(peer->baseURL() + c.path);
        request.setHTTPMethod(c.method);
        for (const auto& [name, value] : c.fields) {
            request.setValue(value, name);
        }
        if (c.body) {
            request.setHTTPBody(platform::Data(c.body->begin(), c.body->end()));
        }
        // A 307 to /a makes the session repeat the request there, so the peer records two
        // requests; the second is answered with a default reply.
        if (c.redirected) {
            LoopbackReply redirect;
            redirect.status = 307;
            redirect.contentType = std::nullopt;
            redirect.headers.emplace_back("Location", peer->baseURL() + "/a");
            peer->enqueueReply(redirect);
        }
        const std::size_t before = peer->requestCount();
        const auto outcome = lumaro::testing::load(on, request);
        EXPECT_FALSE(outcome.error) << c.what;
        const auto all = peer->requests();
        return std::vector(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    };
    for (const Case& c : cases) {
        const auto reused = send(session, c);
        // A fresh session sends the same case as the reference. Its requests also reach the peer,
        // which is why `send` slices by the count.
        auto fresh = URLSession::create(URLSessionConfiguration::defaultConfiguration(), nullptr, queue);
        const auto expected = send(fresh, c);
        fresh->invalidateAndCancel();
        // Redirected cases must show both hops; others exactly one request.
        ASSERT_EQ(reused.size(), c.redirected ? 2u : 1u) << c.what;
        ASSERT_EQ(reused.size(), expected.size()) << c.what;
        for (std::size_t i = 0; i < reused.size(); ++i) {
            EXPECT_EQ(reused[i].method, expected[i].method) << c.what;
            EXPECT_EQ(reused[i].target, expected[i].target) << c.what;
            // Header lists are compared whole, so a field left over from an earlier request, or a
            // changed order, fails here.
            EXPECT_EQ(reused[i].headers, expected[i].headers) << c.what;
            EXPECT_EQ(reused[i].body, expected[i].body) << c.what;
        }
    }
}

// Between two requests the session's thread has nothing to do and goes back to waiting (for up to ten
// seconds); each new request must wake it, even one started while it is on its way to sleep.
TEST_F(URLSessionTests, RequestsStartedAsTheSessionGoesIdleAreNotLeftWaiting) {
    // Every one of the 60 requests must come back answered without error within its 5 s wait.
    EXPECT_EQ(requestFromThreads(), std::vector<int>(kThreads, kRequestsEach));
    EXPECT_EQ(peer->requestCount(), static_cast<std::size_t>(kThreads * kRequestsEach));
}

// While a request waits for its reply the session's thread looks for it a short while before it
// sleeps; requests started from other threads meanwhile, or just as that look ends, must still go out.
// The peer's replies come after delays around that while.
TEST_F(URLSessionTests, RequestsStartedWhileAnotherAwaitsItsReplyAreNotLeftWaiting) {
    // One reply per request, with delays cycling through five values. For example, i = 7 gives 7 %
    // 5 = 2, a 50 µs delay.
    for (int i = 0; i < kThreads * kRequestsEach; ++i) {
        LoopbackReply reply;
        reply.delaySeconds = std::array { 0.0, 20e-6, 50e-6, 100e-6, 1e-3 }[i % 5];
        peer->enqueueReply(reply);
    }
    EXPECT_EQ(requestFromThreads(), std::vector<int>(kThreads, kRequestsEach));
    // No queued reply is left, so every request reached the peer.
    EXPECT_EQ(peer->pendingReplies(), 0u);
}

// Six slow requests on a session capped at two connections must all finish, while the peer never
// sees more than two connections, open or accepted.
TEST_F(URLSessionTests, ParallelRequestsOpenAtMostTheConfiguredConnectionsPerHost) {
    auto configuration = URLSessionConfiguration::defaultConfiguration();
    configuration.httpMaximumConnectionsPerHost = 2;
    auto limited = URLSession::create(configuration, nullptr, queue);
    std::vector<CompletionProbe> probes(6);
    for (auto& probe : probes) {
        LoopbackReply slow;
        // Each reply waits 0.1 s, so requests overlap and the cap is actually tested.
        slow.delaySeconds = 0.1;
        peer->enqueueReply(slow);
        limited->dataTask(requestFor(peer->baseURL() + "/work"), probe.handler())->resume();
    }
    for (auto& probe : probes) {
        ASSERT_TRUE(probe.wait());
        EXPECT_FALSE(probe.outcome().error);
    }
    EXPECT_EQ(peer->requestCount(), 6u);
    EXPECT_LE(peer->maxOpenConnections(), 2u);
    EXPECT_LE(peer->acceptedConnections(), 2u);
    limited->invalidateAndCancel();
}

TEST_F(URLSessionTests, InvalidationTellsTheDelegateAndRefusesNewTasks) {
    // Counts didBecomeInvalid calls; the counter is atomic because the call arrives off the test
    // thread.
    struct Delegate : platform::URLSessionDelegate {
        std::atomic<int> invalidations { 0 };
        void didBecomeInvalid(const std::shared_ptr<URLSession>&,
                              const std::optional<platform::Error>&) override {
            ++invalidations;
        }
    };
    auto delegate = std::make_shared<Delegate>();
    auto own = URLSession::create(URLSessionConfiguration::defaultConfiguration(), delegate, queue);
    EXPECT_FALSE(lumaro::testing::load(own, requestFor(peer->baseURL() + "/")).error);
    // Called after the only task has finished, so invalidation should follow with no task left to
    // wait for.
    own->finishTasksAndInvalidate();
    ASSERT_TRUE(waitFor([&] { return delegate->invalidations == 1; }));
    // After invalidation the session no longer holds its delegate.
    EXPECT_FALSE(own->delegate());  // let go after invalidation
    const auto refused = lumaro::testing::load(own, requestFor(peer->baseURL() + "/"));
    ASSERT_TRUE(refused.error);
    // A task on an invalidated session fails with Cancelled and never reaches the peer, so the
    // count stays at 1.
    EXPECT_EQ(refused.error->code, URLError::Cancelled);
    EXPECT_EQ(peer->requestCount(), 1u);
}

}  // namespace
