#include "platform/net/CurlGlobalSetUp.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/foundation/LaunchQuiet.h"

namespace platform {

namespace {

// The set-up's thread runs below the normal priority: a launch's first request comes while the main
// thread draws the first frame, and loading and setting up the libraries (tens of milliseconds) yields
// to it on a busy processor. The request waits for the set-up anyway; a thread of its own keeps the
// lower priority from staying with a session's thread.
constexpr int kSetUpNice = 10;

// Whether the set-up is under way. The libraries are loaded and set up by a session's first request,
// which may come just as the process ends: their clean-up at the end would then pull their state from
// under the set-up, so the end waits until it is over.
struct SetUpUnderWay {
    std::mutex mutex;
    std::condition_variable ended;
    bool running { false };
};

SetUpUnderWay& setUpUnderWay() {
    static SetUpUnderWay state;
    return state;
}

void waitForTheSetUp() {
    auto& state = setUpUnderWay();
    std::unique_lock lock(state.mutex);
    state.ended.wait(lock, [&state] { return !state.running; });
}

bool setUp() {
    // Loading the libraries maps and protects memory of the whole process and takes a processor for
    // tens of milliseconds: a launch's first request lets the launch show its first frame first.
    launch_quiet::waitUntilOver();
    auto& state = setUpUnderWay();
    {
        std::lock_guard lock(state.mutex);
        state.running = true;
    }
    // Registered after the state was made, so it runs before the state is destroyed.
    std::atexit(waitForTheSetUp);
    bool done = false;
    // It runs on a thread of its own that ends at once: OpenSSL's initialisation leaves state on the
    // thread that runs it (its error queue), which goes with that thread rather than staying with a
    // session's thread for as long as the session lasts.
    std::thread([&done] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kSetUpNice);
        // OpenSSL is asked first not to register a clean-up of its own at the process's end: one
        // registered after the wait above would run before it, while the set-up may still be going on.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        // A libcurl built with several TLS libraries is asked for OpenSSL first; whether it runs on the
        // platform's OpenSSL is checked afterwards (TLSBackend), and secure requests wait on that answer.
        curl_global_sslset(CURLSSLBACKEND_OPENSSL, nullptr, nullptr);
        done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }).join();
    {
        std::lock_guard lock(state.mutex);
        state.running = false;
    }
    state.ended.notify_all();
    return done;
}

}  // namespace

bool ensureCurlSetUp() {
    // Once per process, before the first handle (libcurl's global set-up is not itself thread-safe).
    static const bool done = setUp();
    return done;
}

}  // namespace platform
