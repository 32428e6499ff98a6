// Round trips per second from a URL session to the loopback reporting service, over one reused
// connection: plain HTTP and HTTPS (the handshake happens once, outside the timed loop).
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/net/Certificate.h"
#include "platform/net/URLSession.h"
#include "tests/support/TempDirectory.h"
#include "tools/loopback_service/LoopbackService.h"
#include "tools/loopback_service/TestCertificates.h"

namespace {

using lumaro::testing::LoopbackService;

// Sends one small POST and waits for its completion; answers whether it succeeded.
bool roundTrip(const std::shared_ptr<platform::URLSession>& session, const platform::URLRequest& request) {
    // The completion handler and the waiting caller share these four locals under the mutex;
    // `finished` lets the wait tell a real completion from a spurious wakeup.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ok = false;
    session
        ->dataTask(request,
                   [&](std::optional<platform::Data>, std::shared_ptr<platform::HTTPURLResponse> response,
                       std::optional<platform::Error> error) {
                       std::lock_guard lock(mutex);
                       // Counts as success only with no error, a response present and status 200.
                       ok = !error && response && response->statusCode() == 200;
                       finished = true;
                       done.notify_one();
                   })
        ->resume();
    std::unique_lock lock(mutex);
    // The predicate returns at once if the handler already ran before the wait began; the handler
    // still holds the lock then, so these locals outlive its last use.
    done.wait(lock, [&] { return finished; });
    return ok;
}

void runRoundTrips(benchmark::State& state, bool secure) {
    lumaro::testing::TempDirectory folder;
    LoopbackService::Options options;
    auto configuration = platform::URLSessionConfiguration::defaultConfiguration();
    if (secure) {
        // The certificate files are written under the temporary folder, which lives until this
        // function returns.
        const auto certificates = lumaro::testing::TestCertificates::create(folder.path());
        options.certificateFile = certificates.server().certificateFile;
        options.keyFile = certificates.server().keyFile;
        // The session trusts the test authority, so the loopback server's certificate validates.
        configuration.extraTrustAnchors = platform::Certificate::allFromPEM(certificates.authorityPEM());
    }
    auto peer = LoopbackService::start(options);
    auto session = platform::URLSession::create(configuration);

    // The parts use boundary B, which must match the Content-Type header set below.
    const std::string body =
        "--B\r\nContent-Disposition: form-data; name=\"method\"\r\nContent-Type: "
        "text/plain\r\n\r\nmatchKeys\r\n--B\r\nContent-Disposition: form-data; "
        "name=\"appkey\"\r\nContent-Type: text/plain\r\n\r\nkey\r\n--B--\r\n";
    platform::URLRequest request(*platform::URL::parse(peer->endpointURL()));
    request.setHTTPMethod("POST");
    request.setValue("loopback-api-key", "API-KEY");
    request.setValue("multipart/form-data; charset=utf-8; boundary=B", "Content-Type");
    request.setHTTPBody(platform::Data(body.begin(), body.end()));

    // This untimed trip pays for the connection and, for HTTPS, the handshake, so the timed loop
    // measures only reuse.
    if (!roundTrip(session, request)) {  // opens the connection
        state.SkipWithError("the first round trip failed");
        return;
    }
    for (auto _ : state) {
        if (!roundTrip(session, request)) {
            state.SkipWithError("a round trip failed");
            break;
        }
    }
    // One accepted connection means every round trip reused the first.
    state.counters["connections"] = static_cast<double>(peer->acceptedConnections());
    // Items per second then reads as round trips per second.
    state.SetItemsProcessed(state.iterations());
    // Cancels the session's work while the peer is still running.
    session->invalidateAndCancel();
}

void BM_RoundTripHTTP(benchmark::State& state) {
    runRoundTrips(state, false);
}
void BM_RoundTripHTTPS(benchmark::State& state) {
    runRoundTrips(state, true);
}

// Real time is used because the thread mostly sleeps waiting for replies, which CPU time would not
// count.
BENCHMARK(BM_RoundTripHTTP)->UseRealTime();
BENCHMARK(BM_RoundTripHTTPS)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
