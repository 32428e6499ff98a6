// The framework's HTTP client: building the request of a report with a 10 MB video (the video is
// copied once, into the body, and searched for the boundary as it is copied), and round trips per
// second to the loopback reporting service through the client, over one reused connection, beside
// the same request sent by a bare libcurl handle that keeps its connection.
//
// Each 10 MB buffer is a fresh allocation. Where one buffer of that size is freed before the next is
// made (the body alone, and the plain copy), glibc keeps the freed memory after the first round (it
// raises its mapping threshold), so both measure the bytes' work on memory already touched. The
// request beside the caller's copy of the video frees two such buffers a round and returns them to
// the system: its body's pages are faulted in anew every time, as in a report sent once. To see the
// client's own work there, run with
//   GLIBC_TUNABLES=glibc.malloc.mmap_threshold=67108864:glibc.malloc.trim_threshold=1073741824
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <chrono>

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/service/QuorvelAPIServices.h"
#include "bugreporter/service/QuorvelMultipartBoundary.h"
#include "bugreporter/service/QuorvelNetworkManager.h"
#include "platform/foundation/RunLoop.h"
#include "tools/loopback_service/LoopbackService.h"

namespace {

using quorvel::QuorvelAPIServices;
using quorvel::QuorvelForm;
using quorvel::QuorvelNetworkManager;

constexpr std::size_t kVideoBytes = std::size_t { 10 } * 1024 * 1024;

// Bytes that look like a video: varied, and without the boundary.
platform::Data makeVideo() {
    platform::Data video(kVideoBytes);
    std::uint32_t x = 2463534242u;
    for (auto& byte : video) {
        x ^= x << 13u;
        x ^= x >> 17u;
        x ^= x << 5u;
        byte = static_cast<std::uint8_t>(x);
    }
    return video;
}

QuorvelForm reportForm(platform::Data video) {
    QuorvelForm form;
    for (const char* name :
         { "applicationsid", "description", "email", "devicetypes", "devicemodel", "osversion", "memory",
           "batteryLevel", "bugtypes", "internettype", "method", "appversion" }) {
        form.set(name, std::string("value of ") + name);
    }
    form.set("isVideo", std::string("1"));
    form.set("image", std::move(video));
    return form;
}

// The parts of the report (the video moved in) and the request built from them.
void BM_ReportRequestWith10MBVideo(benchmark::State& state) {
    quorvel::QuorvelSDK::setEndPoint("https://reports.example.org/api/v1.2/webservice.php", "k", {});
    auto client = QuorvelNetworkManager::create();
    const auto configuration = quorvel::QuorvelSDK::configurationSnapshot();
    const platform::Data video = makeVideo();
    for (auto _ : state) {
        state.PauseTiming();
        QuorvelForm form = reportForm(video);  // the caller's form, made outside the timing
        state.ResumeTiming();
        quorvel::QuorvelParameters parameters = QuorvelAPIServices::issueFormDataParts(std::move(form));
        auto request = client->makeURLRequest(quorvel::QuorvelRequestType::post,
                                              quorvel::QuorvelParameterEncoding::multipartFormData, "",
                                              parameters, configuration);
        benchmark::DoNotOptimize(request->httpBody()->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kVideoBytes));
}

// The body alone, from parts made once.
void BM_MultipartBody10MB(benchmark::State& state) {
    const auto parts = QuorvelAPIServices::issueFormDataParts(reportForm(makeVideo()));
    for (auto _ : state) {
        auto form = QuorvelNetworkManager::multipartForm(&parts);
        benchmark::DoNotOptimize(form.body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kVideoBytes));
}

// A plain copy of the same bytes, for comparison: the memory bandwidth of one copy.
void BM_Copy10MB(benchmark::State& state) {
    const platform::Data video = makeVideo();
    for (auto _ : state) {
        platform::Data copy(video);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kVideoBytes));
}

// The parts of the small request of both round-trip benchmarks.
const quorvel::QuorvelPartList& smallRequestParts() {
    static const quorvel::QuorvelPartList parts {
        { "method", "text/plain", std::nullopt, std::string("matchKeys") },
        { "appkey", "text/plain", std::nullopt, std::string("key") },
    };
    return parts;
}

// Building the small request of both round-trip benchmarks: the main thread's own work in each.
void BM_SmallRequestBuilding(benchmark::State& state) {
    quorvel::QuorvelSDK::setEndPoint("http://127.0.0.1:9/api/v1.2/webservice.php", "loopback-api-key", {});
    auto client = QuorvelNetworkManager::create();
    const auto configuration = quorvel::QuorvelSDK::configurationSnapshot();
    for (auto _ : state) {
        auto request = client->makeURLRequest(quorvel::QuorvelRequestType::post,
                                              quorvel::QuorvelParameterEncoding::multipartFormData, "",
                                              smallRequestParts(), configuration);
        benchmark::DoNotOptimize(request->httpBody()->data());
    }
}

// Runs `roundTrip` once to open the connection, then once per iteration; reports the connections
// the peer accepted (the goal is one).
template <typename RoundTrip>
void measureRoundTrips(benchmark::State& state, lumaro::testing::LoopbackService& peer, RoundTrip roundTrip) {
    if (!roundTrip()) {
        state.SkipWithError("the first round trip failed");
        return;
    }
    for (auto _ : state) {
        if (!roundTrip()) {
            state.SkipWithError("a round trip failed");
            break;
        }
    }
    state.counters["connections"] = static_cast<double>(peer.acceptedConnections());
    state.SetItemsProcessed(state.iterations());
}

// Small requests through the client, one after another; completions arrive on the main run loop,
// which this thread runs.
void BM_ClientRoundTrips(benchmark::State& state) {
    platform::RunLoop::main().bindToCurrentThread();
    auto peer = lumaro::testing::LoopbackService::start({});
    quorvel::QuorvelSDK::setEndPoint(peer->endpointURL(), "loopback-api-key", {});
    auto client = QuorvelNetworkManager::create();
    const quorvel::QuorvelPartList& parts = smallRequestParts();
    auto roundTrip = [&] {
        bool ok = false;
        bool done = false;
        client->request("", parts, quorvel::QuorvelParameterEncoding::multipartFormData,
                        [&](const quorvel::QuorvelReplyResult& result,
                            const std::optional<platform::Error>& error, int status) {
                            ok = !error && status == 200 &&
                                 std::holds_alternative<platform::Json::Value>(result);
                            done = true;
                        });
        platform::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(10));
        return ok;
    };
    measureRoundTrips(state, *peer, roundTrip);
    peer->stop();
}

std::size_t keepReply(char* bytes, std::size_t size, std::size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(bytes, size * count);
    return size * count;
}

// The baseline of BM_ClientRoundTrips: the same request (URL, header fields, body, accepted
// encodings), sent by one libcurl handle, blocking, that keeps its connection between requests.
void BM_LibcurlRoundTrips(benchmark::State& state) {
    auto peer = lumaro::testing::LoopbackService::start({});
    quorvel::QuorvelSDK::setEndPoint(peer->endpointURL(), "loopback-api-key", {});
    auto client = QuorvelNetworkManager::create();
    const auto request = client->makeURLRequest(
        quorvel::QuorvelRequestType::post, quorvel::QuorvelParameterEncoding::multipartFormData, "",
        smallRequestParts(), quorvel::QuorvelSDK::configurationSnapshot());
    const platform::Data& body = *request->httpBody();
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request->allHTTPHeaderFields().fields()) {
        std::string line = name;
        line.append(": ").append(value);
        headers = curl_slist_append(headers, line.c_str());
    }
    headers = curl_slist_append(headers, "Expect:");
    std::string reply;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, request->url().absoluteString().c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &keepReply);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    const auto roundTrip = [&] {
        reply.clear();
        long status = 0;
        return curl_easy_perform(easy) == CURLE_OK &&
               curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    };
    measureRoundTrips(state, *peer, roundTrip);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    peer->stop();
}

BENCHMARK(BM_ReportRequestWith10MBVideo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultipartBody10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRequestBuilding);
BENCHMARK(BM_ClientRoundTrips)->UseRealTime();
BENCHMARK(BM_LibcurlRoundTrips)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
