#include "platform/net/SessionEngine.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/foundation/HandOverWindow.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/net/CurlGlobalSetUp.h"
#include "platform/net/OpenSSLSupport.h"
#include "platform/net/TLSBackend.h"
#include "platform/net/TransferSettings.h"
#include "platform/net/TransportSecurity.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long the engine's thread keeps looking for a reply that has not begun before it sleeps, after
// the transfer moved (a peer on this device or nearby answers within that; a far one costs no more
// than this once per step of its transfer).
constexpr auto kReplySpin = std::chrono::microseconds(50);

// The settings of one transfer, each one's result checked: a transfer that libcurl could not set up
// exactly as asked is not started. Settings of the secure connection are counted apart, so that
// their failure can say so.
class CheckedOptions {
public:
    explicit CheckedOptions(CURL* easy) : m_easy(easy) {}

    template <typename Value>
    void set(CURLoption option, Value value) {
        m_failed = curl_easy_setopt(m_easy, option, value) != CURLE_OK || m_failed;
    }
    template <typename Value>
    void setSecurity(CURLoption option, Value value) {
        m_securityFailed = curl_easy_setopt(m_easy, option, value) != CURLE_OK || m_securityFailed;
    }
    // The error of the first kind of failure, if any.
    std::optional<URLError::Code> failure() const {
        if (m_securityFailed) {
            return URLError::SecureConnectionUnavailable;
        }
        if (m_failed) {
            return URLError::Unknown;
        }
        return std::nullopt;
    }

private:
    CURL* m_easy;
    bool m_failed { false };
    bool m_securityFailed { false };
};

bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::chrono::milliseconds toMilliseconds(TimeInterval seconds) {
    if (!(seconds > 0)) {
        return std::chrono::milliseconds(0);
    }
    const double ms = seconds * 1000.0;
    return std::chrono::milliseconds(ms >= static_cast<double>(LONG_MAX) ? LONG_MAX : static_cast<long>(ms));
}

// A view of `text` without its surrounding blanks (a header line's parts are copied once, when kept).
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// What the TLS set-up of a connection keeps for its verification: the transfer that opened the
// connection, its engine, and the host and port it connects to. Owned by the connection's SSL_CTX.
struct ConnectionContext {
    std::weak_ptr<SessionEngine::Transfer> transfer;
    std::weak_ptr<SessionEngine> engine;
    std::string host;
    int port { 0 };
};

void freeConnectionContext(void*, void* pointer, CRYPTO_EX_DATA*, int, long, void*) {
    // The SSL_CTX hands back the context it owned.
    std::unique_ptr<ConnectionContext> owned(static_cast<ConnectionContext*>(pointer));
}

int connectionContextIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, &freeConnectionContext);
    return index;
}

}  // namespace

// One request in flight. Lives on the engine's thread.
struct SessionEngine::Transfer : std::enable_shared_from_this<SessionEngine::Transfer> {
    enum class Challenge { None, Accepted, Cancelled, Rejected, TimedOut };

    std::shared_ptr<URLSessionDataTask> task;
    std::weak_ptr<SessionEngine> engine;
    CURL* easy { nullptr };
    // What `easy` was set up with; kept with the handle for the next transfer unless a redirect
    // changed its settings meanwhile.
    std::unique_ptr<TransferSettings> settings;
    bool settingsChanged { false };
    Data body;
    HTTPHeaderFields responseHeaders;
    Clock::time_point lastActivity;
    Clock::time_point resourceDeadline;
    std::chrono::milliseconds idleTimeout { 0 };
    curl_off_t uploaded { 0 };
    curl_off_t downloaded { 0 };
    Challenge challenge { Challenge::None };
    std::string challengeHost;
    bool secure { false };
    // Whether the first line of the (last) reply has arrived.
    bool replyBegun { false };
    int redirects { 0 };
    // Why the platform ended the transfer itself, when it did.
    std::optional<URLError::Code> refusal;
    char errorBuffer[CURL_ERROR_SIZE] {};

    ~Transfer() {
        // The handle first: it reads the settings' header lines until it goes.
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
    }
};

// The answer to one server-trust challenge, given once from any thread.
struct SessionEngine::ChallengeAnswer {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<AuthChallengeDisposition> disposition;
    std::shared_ptr<URLCredential> credential;

    void give(AuthChallengeDisposition value, std::shared_ptr<URLCredential> with) {
        std::lock_guard lock(mutex);
        if (disposition) {
            return;  // the first answer counts
        }
        disposition = value;
        credential = std::move(with);
        answered.notify_all();
    }
};

namespace {

// Shared by every copy of the completion handed to the delegate; a completion dropped without an
// answer cancels the challenge, so the connection never waits for an answer that cannot come.
struct ChallengeResponder {
    std::shared_ptr<SessionEngine::ChallengeAnswer> answer;
    ~ChallengeResponder() {
        if (answer) {
            answer->give(AuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
        }
    }
};

size_t onBody(char* bytes, size_t size, size_t count, void* context) {
    return guardCallback([&] {
        auto* transfer = static_cast<SessionEngine::Transfer*>(context);
        const size_t length = size * count;
        transfer->body.insert(transfer->body.end(), bytes, bytes + length);
        transfer->lastActivity = Clock::now();
        return length;
    });
}

size_t onHeader(char* bytes, size_t size, size_t count, void* context) {
    return guardCallback([&] {
        auto* transfer = static_cast<SessionEngine::Transfer*>(context);
        const size_t length = size * count;
        const std::string_view line(bytes, length);
        transfer->lastActivity = Clock::now();
        transfer->replyBegun = true;
        if (line.rfind("HTTP/", 0) == 0) {
            // A new response begins (after an interim response or a redirect): only the last counts.
            transfer->responseHeaders = HTTPHeaderFields {};
            return length;
        }
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && colon > 0) {
            transfer->responseHeaders.add(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        }
        return length;
    });
}

int onProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    return guardCallback([&] {
        auto* transfer = static_cast<SessionEngine::Transfer*>(context);
        if (downloaded != transfer->downloaded || uploaded != transfer->uploaded) {
            transfer->downloaded = downloaded;
            transfer->uploaded = uploaded;
            transfer->lastActivity = Clock::now();
        }
        return 0;
    });
}

// TLS verification of a new connection: the chain the server sent goes to the session's delegate (or
// the default evaluation); the handshake goes on only when the server is trusted, so an untrusted
// server never receives a byte of the request.
int verifyServerCertificate(X509_STORE_CTX* store, void* argument) {
    return guardCallback([&]() -> int {
        auto* context = static_cast<ConnectionContext*>(argument);
        auto transfer = context->transfer.lock();
        auto engine = context->engine.lock();
        if (!transfer || !engine) {
            return 0;
        }
        std::vector<Certificate> chain;
        X509* leaf = X509_STORE_CTX_get0_cert(store);
        if (leaf != nullptr) {
            if (auto certificate = openssl::fromX509(leaf)) {
                chain.push_back(std::move(*certificate));
            }
        }
        if (STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(store)) {
            for (int i = 0; i < sk_X509_num(sent); ++i) {
                X509* certificate = sk_X509_value(sent, i);
                if (leaf != nullptr && X509_cmp(certificate, leaf) == 0) {
                    continue;
                }
                if (auto value = openssl::fromX509(certificate)) {
                    chain.push_back(std::move(*value));
                }
            }
        }
        const bool trusted =
            engine->decideServerTrust(*transfer, std::move(chain), context->host, context->port);
        if (!trusted) {
            X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
        }
        return trusted ? 1 : 0;
    });
}

// Called by libcurl for every new TLS connection, before the handshake.
CURLcode setUpConnection(CURL* easy, void* sslContext, void* argument) {
    return guardCallback([&]() -> CURLcode {
        auto* transfer = static_cast<SessionEngine::Transfer*>(argument);
        auto* context = static_cast<SSL_CTX*>(sslContext);
        char* effectiveURL = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effectiveURL);
        auto url = effectiveURL != nullptr ? URL::parse(effectiveURL) : std::nullopt;
        if (!url) {
            url = transfer->task->originalRequest().url();
        }
        auto owned = std::make_unique<ConnectionContext>();
        owned->transfer = transfer->weak_from_this();
        owned->engine = transfer->engine;
        owned->host = url->host().value_or("");
        owned->port = url->portOrDefault().value_or(443);
        if (SSL_CTX_set_ex_data(context, connectionContextIndex(), owned.get()) != 1) {
            return CURLE_SSL_CERTPROBLEM;
        }
        ConnectionContext* kept = owned.release();  // the SSL_CTX frees it
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_cert_verify_callback(context, &verifyServerCertificate, kept);
        // Verification runs once, in the first handshake.
        SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
        return CURLE_OK;
    });
}

// Called by libcurl once the connection stands, before the first byte of a request is sent on it.
// A secure connection must be OpenSSL's, set up by setUpConnection and verified by the platform
// (verifyServerCertificate); anything else ends the transfer, so trust never rests on a setting
// that did not take.
int checkConnectionBeforeRequest(void* argument, char*, char*, int, int) {
    return guardCallback([&]() -> int {
        auto* transfer = static_cast<SessionEngine::Transfer*>(argument);
        if (!transfer->secure) {
            return CURL_PREREQFUNC_OK;
        }
        curl_tlssessioninfo* info = nullptr;
        const bool verified = [&] {
            if (curl_easy_getinfo(transfer->easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK ||
                info == nullptr || info->backend != CURLSSLBACKEND_OPENSSL || info->internals == nullptr) {
                return false;
            }
            auto* ssl = static_cast<SSL*>(info->internals);
            SSL_CTX* context = SSL_get_SSL_CTX(ssl);
            return context != nullptr && SSL_CTX_get_ex_data(context, connectionContextIndex()) != nullptr &&
                   SSL_get_verify_result(ssl) == X509_V_OK;
        }();
        if (verified) {
            return CURL_PREREQFUNC_OK;
        }
        transfer->refusal = URLError::SecureConnectionUnavailable;
        return CURL_PREREQFUNC_ABORT;
    });
}

URLError::Code errorCodeFor(CURLcode result) {
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT:
            return URLError::TimedOut;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return URLError::CannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return URLError::CannotConnectToHost;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return URLError::NetworkConnectionLost;
        case CURLE_TOO_MANY_REDIRECTS:
            return URLError::HTTPTooManyRedirects;
        case CURLE_BAD_CONTENT_ENCODING:
            return URLError::CannotDecodeRawData;
        case CURLE_WEIRD_SERVER_REPLY:
            return URLError::BadServerResponse;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return URLError::UnsupportedURL;
        case CURLE_URL_MALFORMAT:
            return URLError::BadURL;
        case CURLE_ABORTED_BY_CALLBACK:
            return URLError::Cancelled;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_SHUTDOWN_FAILED:
            return URLError::SecureConnectionFailed;
        default:
            return URLError::Unknown;
    }
}

// The environment's own list of hosts reached without a proxy ("" for none).
std::string_view proxyExceptions() {
    for (const char* name : { "no_proxy", "NO_PROXY" }) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

// What a handle keeps from one transfer to the next that has the same settings.
void applySettings(CheckedOptions& options, const TransferSettings& settings) {
    const char* scheme = settings.secure() ? "https" : "http";
    options.set(CURLOPT_URL, settings.url().c_str());
    // Only the request's own scheme; redirects are the engine's to follow (followRedirect), within the
    // request's origin, so libcurl never opens a connection to a place the request did not name.
    options.set(CURLOPT_PROTOCOLS_STR, scheme);
    options.set(CURLOPT_REDIR_PROTOCOLS_STR, scheme);
    options.set(CURLOPT_FOLLOWLOCATION, 0L);
    options.set(CURLOPT_NOSIGNAL, 1L);
    options.set(CURLOPT_NOPROXY, settings.noProxyList().c_str());
    options.set(CURLOPT_ACCEPT_ENCODING, "");
    if (settings.limits().timeoutMilliseconds > 0) {
        options.set(CURLOPT_TIMEOUT_MS, settings.limits().timeoutMilliseconds);
    }
    if (settings.limits().connectTimeoutMilliseconds > 0) {
        options.set(CURLOPT_CONNECTTIMEOUT_MS, settings.limits().connectTimeoutMilliseconds);
    }

    // The method; the body itself is the transfer's (applyTransferPointers).
    const std::string& method = settings.method();
    if (method == "GET") {
        options.set(CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        options.set(CURLOPT_NOBODY, 1L);
    } else {
        if (method != "POST") {
            options.set(CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (settings.sendsBody()) {
            options.set(CURLOPT_POST, 1L);
        }
    }
    options.set(CURLOPT_HTTPHEADER, settings.headerLines());

    options.set(CURLOPT_WRITEFUNCTION, &onBody);
    options.set(CURLOPT_HEADERFUNCTION, &onHeader);
    options.set(CURLOPT_XFERINFOFUNCTION, &onProgress);
    options.set(CURLOPT_NOPROGRESS, 0L);

    // Server trust is decided by the session (setUpConnection and verifyServerCertificate), so
    // libcurl's own checks are off; every new connection is verified afresh (no TLS session reuse).
    // Each of these settings must take, and checkConnectionBeforeRequest confirms before every
    // request that the connection was verified that way.
    if (settings.secure()) {
        options.setSecurity(CURLOPT_SSL_CTX_FUNCTION, &setUpConnection);
        options.setSecurity(CURLOPT_SSL_SESSIONID_CACHE, 0L);
        options.setSecurity(CURLOPT_SSL_VERIFYPEER, 0L);
        options.setSecurity(CURLOPT_SSL_VERIFYHOST, 0L);
    }
    options.setSecurity(CURLOPT_PREREQFUNCTION, &checkConnectionBeforeRequest);
}

// What each transfer sets for itself, whatever the handle kept: its buffers, its callbacks' data, its body.
void applyTransferPointers(CheckedOptions& options,
                           SessionEngine::Transfer& transfer,
                           const URLRequest& request) {
    options.set(CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    options.set(CURLOPT_PRIVATE, &transfer);
    if (transfer.settings->sendsBody()) {
        // The body stays in the task's request, which outlives the transfer.
        static const char kEmpty[] = "";
        const auto& body = request.httpBody();
        options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
        options.set(CURLOPT_POSTFIELDS,
                    body && !body->empty() ? reinterpret_cast<const char*>(body->data()) : kEmpty);
    }
    options.set(CURLOPT_WRITEDATA, &transfer);
    options.set(CURLOPT_HEADERDATA, &transfer);
    options.set(CURLOPT_XFERINFODATA, &transfer);
    if (transfer.settings->secure()) {
        options.setSecurity(CURLOPT_SSL_CTX_DATA, &transfer);
    }
    options.setSecurity(CURLOPT_PREREQDATA, &transfer);
}

std::atomic<int> endingThreads { 0 };

// Made on the engine's thread when its first task arrives: libcurl is loaded on first use, so a session
// made at launch costs the launch's thread nothing.
CURLM* makeMultiHandle(int maxConnectionsPerHost) {
    ensureCurlSetUp();
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                      static_cast<long>(std::max(1, maxConnectionsPerHost)));
    return multi;
}

}  // namespace

int SessionEngine::endingThreadCount() {
    return endingThreads.load();
}

SessionEngine::SessionEngine(Settings settings) : m_settings(std::move(settings)) {
    // A counter rather than libcurl's own wake-up pair of sockets: one write wakes the thread and one
    // read resets it, where the pair takes a send, a receive and a receive that finds it empty.
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        // Woken through libcurl's pair instead, which other threads may use from now on.
        m_multi = makeMultiHandle(m_settings.maxConnectionsPerHost);
    }
}

std::shared_ptr<SessionEngine> SessionEngine::create(Settings settings) {
    return std::shared_ptr<SessionEngine>(new SessionEngine(std::move(settings)));
}

SessionEngine::~SessionEngine() {
    m_transfers.clear();
    for (IdleHandle& handle : m_idleHandles) {
        // The handle first: it reads its settings' header lines until it goes.
        curl_easy_cleanup(static_cast<CURL*>(handle.easy));
        handle.settings = nullptr;
    }
    if (m_multi) {
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

void SessionEngine::wake(bool sleepingIdle) {
    if (sleepingIdle) {
        m_idleWake.notifyOne();
        return;
    }
    if (m_wakeFd < 0) {
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
        return;
    }
    const std::uint64_t one = 1;
    // Can only fail when the counter is near its limit, and then it is already readable.
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

bool SessionEngine::waitForActivity(int timeoutMilliseconds, bool replyExpected) {
    auto* multi = static_cast<CURLM*>(m_multi);
    if (m_wakeFd < 0) {
        int ready = 0;
        curl_multi_poll(multi, nullptr, 0, timeoutMilliseconds, &ready);
        return ready > 0;
    }
    curl_waitfd woken { m_wakeFd, CURL_WAIT_POLLIN, 0 };
    int ready = 0;
    if (replyExpected) {
        // A reply is due: look again for a short, bounded while before sleeping, so that an answer
        // that arrives at once need not wake this thread (waking a thread costs more than the wait).
        // Each look lets any other thread waiting for this processor run first (the peer's among them).
        const auto until = Clock::now() + kReplySpin;
        curl_multi_wait(multi, &woken, 1, 0, &ready);
        while (ready == 0 && Clock::now() < until) {
            sched_yield();
            curl_multi_wait(multi, &woken, 1, 0, &ready);
        }
    }
    if (ready == 0) {
        curl_multi_wait(multi, &woken, 1, timeoutMilliseconds, &ready);
    }
    if ((woken.revents & CURL_WAIT_POLLIN) != 0) {
        // Read before the engine looks for new work: a wake-up given after this read stays pending.
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(m_wakeFd, &count, sizeof count);
    }
    return ready > 0;
}

void SessionEngine::waitForWork(int timeoutMilliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    std::unique_lock lock(m_mutex);
    while (m_added.empty() && m_cancelled.empty() && !m_cancelAll && !m_stopping) {
        const WakeSignal::Ticket ticket = m_idleWake.ticket();
        m_sleepingIdle = true;
        lock.unlock();
        const bool inTime = m_idleWake.waitUntil(ticket, deadline);
        lock.lock();
        m_sleepingIdle = false;
        if (!inTime) {
            return;
        }
    }
}

void SessionEngine::add(std::shared_ptr<URLSessionDataTask> task) {
    // The request goes out and its reply comes back through other threads within moments, for a peer
    // on this device or nearby: the threads involved look for their turn before they sleep.
    HandOverWindow::open();
    bool sleepingIdle = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_added.push_back(task);
            if (!m_thread.joinable()) {
                // Strong on purpose: the thread keeps the engine alive until stop() ends it.
                m_thread = std::thread([self = shared_from_this()]() mutable {
                    pthread_setname_np(pthread_self(), "URLSession");
                    self->run();
                    const bool detached = self->m_detached;
                    self.reset();
                    if (detached) {
                        // Nobody joins this thread: OpenSSL's per-thread state (its random generators)
                        // goes now rather than in a thread-exit handler, before the thread counts as ended.
                        OPENSSL_thread_stop();
                        endingThreads.fetch_sub(1);
                    }
                });
            }
            task = nullptr;
            sleepingIdle = m_sleepingIdle;
        }
    }
    if (task) {
        task->complete(std::nullopt, nullptr,
                       URLError::make(URLError::Cancelled, task->originalRequest().url().absoluteString()));
        return;
    }
    wake(sleepingIdle);
}

void SessionEngine::cancel(std::uint64_t taskIdentifier) {
    std::shared_ptr<ChallengeAnswer> challenge;
    bool sleepingIdle = false;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled.push_back(taskIdentifier);
        if (m_challenge && m_challengeTask == taskIdentifier) {
            challenge = m_challenge;
        }
        sleepingIdle = m_sleepingIdle;
    }
    if (challenge) {
        challenge->give(AuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
    }
    wake(sleepingIdle);
}

void SessionEngine::cancelAll() {
    std::shared_ptr<ChallengeAnswer> challenge;
    bool sleepingIdle = false;
    {
        std::lock_guard lock(m_mutex);
        m_cancelAll = true;
        challenge = m_challenge;
        sleepingIdle = m_sleepingIdle;
    }
    if (challenge) {
        challenge->give(AuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
    }
    wake(sleepingIdle);
}

void SessionEngine::stop() {
    std::shared_ptr<ChallengeAnswer> challenge;
    std::thread thread;
    bool sleepingIdle = false;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        challenge = m_challenge;
        thread = std::move(m_thread);
        sleepingIdle = m_sleepingIdle;
    }
    if (challenge) {
        challenge->give(AuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
    }
    wake(sleepingIdle);
    if (thread.joinable()) {
        endingThreads.fetch_add(1);
        if (thread.get_id() == std::this_thread::get_id()) {
            // The engine's own thread: it sees the flag and ends after this call (and counts itself out).
            m_detached = true;
            thread.detach();
        } else {
            thread.join();
            endingThreads.fetch_sub(1);
        }
    }
}

void SessionEngine::run() {
    if (!m_multi) {
        m_multi = makeMultiHandle(m_settings.maxConnectionsPerHost);
    }
    auto* multi = static_cast<CURLM*>(m_multi);
    bool moved = false;
    // Kept from turn to turn: the tasks change hands with the adding threads' list, and neither list is
    // made afresh at each turn.
    std::vector<std::shared_ptr<URLSessionDataTask>> added;
    while (true) {
        std::vector<std::uint64_t> cancelled;
        bool cancelAll = false;
        bool stopping = false;
        {
            std::lock_guard lock(m_mutex);
            added.swap(m_added);
            cancelled.swap(m_cancelled);
            cancelAll = std::exchange(m_cancelAll, false);
            stopping = m_stopping;
        }
        for (const auto& task : added) {
            begin(task);
        }
        const bool began = !added.empty();
        added.clear();  // the tasks live on in their transfers, or have completed
        if (cancelAll || stopping) {
            cancelEveryTransfer();
        }
        for (auto identifier : cancelled) {
            auto found = std::find_if(m_transfers.begin(), m_transfers.end(), [&](const auto& entry) {
                return entry.second->task->taskIdentifier() == identifier;
            });
            if (found != m_transfers.end()) {
                finishCancelled(found->first);
            }
        }
        if (stopping) {
            break;
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        collectFinished();
        expireIdleTransfers();
        if (m_transfers.empty()) {
            // Nothing in flight, no socket to watch (idle connections are checked when reused).
            waitForWork(pollTimeoutMilliseconds());
            moved = false;
            continue;
        }
        // Only right after a transfer moved (its request went out) while its reply has not begun: an
        // engine with nothing in flight, receiving a reply, or whose last wait ended idle sleeps at once.
        moved = waitForActivity(pollTimeoutMilliseconds(), (moved || began) && awaitsReply());
    }
}

void SessionEngine::begin(const std::shared_ptr<URLSessionDataTask>& task) {
    const URLRequest& request = task->originalRequest();
    const URL& url = request.url();
    const std::string& failingURL = url.absoluteString();
    if (task->state() == URLSessionDataTask::State::Canceling) {
        // Cancelled between resume() and now.
        task->complete(std::nullopt, nullptr, URLError::make(URLError::Cancelled, failingURL));
        return;
    }
    if (!url.isHTTP() || !url.host()) {
        task->complete(std::nullopt, nullptr, URLError::make(URLError::UnsupportedURL, failingURL));
        return;
    }
    const bool secure = url.scheme() == "https";
    if (!secure && !TransportSecurity::allowsPlainHTTP(url)) {
        task->complete(std::nullopt, nullptr, URLError::make(URLError::PlainHTTPRefused, failingURL));
        return;
    }
    if (secure && !TLSBackend::isAvailable()) {
        task->complete(std::nullopt, nullptr,
                       URLError::make(URLError::SecureConnectionUnavailable, failingURL));
        return;
    }
    auto transfer = std::make_shared<Transfer>();
    transfer->secure = secure;
    transfer->task = task;
    transfer->engine = weak_from_this();
    IdleHandle handle = takeHandle();
    transfer->easy = static_cast<CURL*>(handle.easy);
    CURL* easy = transfer->easy;
    if (easy == nullptr) {
        task->complete(std::nullopt, nullptr, URLError::make(URLError::Unknown, failingURL));
        return;
    }

    // Time-outs: the request may stay idle for the shorter of its own and the session's interval (the
    // engine watches that itself, see expireIdleTransfers); the whole load may take the resource
    // interval.
    TimeInterval idle = m_settings.requestTimeout;
    if (request.timeoutInterval() > 0 && (idle <= 0 || request.timeoutInterval() < idle)) {
        idle = request.timeoutInterval();
    }
    transfer->idleTimeout = toMilliseconds(idle);
    const auto now = Clock::now();
    transfer->lastActivity = now;
    transfer->resourceDeadline = m_settings.resourceTimeout > 0
                                     ? now + toMilliseconds(m_settings.resourceTimeout)
                                     : Clock::time_point::max();
    const TransferSettings::Limits limits {
        m_settings.resourceTimeout > 0 ? static_cast<long>(toMilliseconds(m_settings.resourceTimeout).count())
                                       : 0,
        static_cast<long>(transfer->idleTimeout.count()),
    };

    CheckedOptions options(easy);
    const std::string_view exceptions = proxyExceptions();
    if (handle.settings && handle.settings->matches(request, secure, exceptions, limits)) {
        // The handle's last transfer sent a request with these very settings: they stay.
        transfer->settings = std::move(handle.settings);
    } else {
        if (handle.settings) {
            curl_easy_reset(easy);  // set up for another kind of request: every option back to its default
        }
        transfer->settings = std::make_unique<TransferSettings>(request, secure, exceptions, limits);
        applySettings(options, *transfer->settings);
    }
    applyTransferPointers(options, *transfer, request);
    if (const auto failure = options.failure()) {
        task->complete(std::nullopt, nullptr, URLError::make(*failure, failingURL));
        return;
    }

    if (curl_multi_add_handle(static_cast<CURLM*>(m_multi), easy) != CURLM_OK) {
        task->complete(std::nullopt, nullptr, URLError::make(URLError::Unknown, failingURL));
        return;
    }
    m_transfers.emplace(easy, std::move(transfer));
}

void SessionEngine::collectFinished() {
    CURLMsg* message = nullptr;
    int left = 0;
    while ((message = curl_multi_info_read(static_cast<CURLM*>(m_multi), &left)) != nullptr) {
        if (message->msg == CURLMSG_DONE) {
            // Copied out first: removing the handle invalidates the message.
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            // The reply now passes to the delegate's queue and on to its caller, who may send again.
            HandOverWindow::open();
            finish(easy, result);
        }
    }
}

void SessionEngine::expireIdleTransfers() {
    const auto now = Clock::now();
    std::vector<void*> expired;
    for (const auto& [easy, transfer] : m_transfers) {
        if (transfer->idleTimeout.count() > 0 && now - transfer->lastActivity >= transfer->idleTimeout) {
            expired.push_back(easy);
        }
    }
    for (void* easy : expired) {
        finishTimedOut(easy);
    }
}

bool SessionEngine::awaitsReply() const {
    return std::any_of(m_transfers.begin(), m_transfers.end(),
                       [](const auto& entry) { return !entry.second->replyBegun; });
}

int SessionEngine::pollTimeoutMilliseconds() const {
    if (m_transfers.empty()) {
        return 10000;  // nothing to watch: wake-ups bring new work
    }
    auto wait = std::chrono::milliseconds(1000);
    const auto now = Clock::now();
    for (const auto& [easy, transfer] : m_transfers) {
        if (transfer->idleTimeout.count() > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(transfer->lastActivity +
                                                                              transfer->idleTimeout - now);
            wait = std::min(wait, left + std::chrono::milliseconds(1));
        }
    }
    return static_cast<int>(std::max<long long>(0, wait.count()));
}

void SessionEngine::finish(void* handle, int curlResult) {
    auto found = m_transfers.find(handle);
    if (found == m_transfers.end()) {
        return;
    }
    std::shared_ptr<Transfer> transfer = found->second;
    m_transfers.erase(found);
    CURL* easy = transfer->easy;
    auto* multi = static_cast<CURLM*>(m_multi);

    const auto result = static_cast<CURLcode>(curlResult);
    const URL& requestURL = transfer->task->originalRequest().url();
    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (isRedirectStatus(status)) {
            curl_multi_remove_handle(multi, easy);  // before the handle goes on to the redirect's target
            if (followRedirect(transfer, status)) {
                return;
            }
        }
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        // Mostly the request's own text (no redirect, nothing normalised): no need to parse it again.
        auto url = effective == nullptr || requestURL.absoluteString() == effective ? std::nullopt
                                                                                    : URL::parse(effective);
        auto response = HTTPURLResponse::create(url.value_or(requestURL), static_cast<int>(status),
                                                std::move(transfer->responseHeaders));
        // The reply goes on its way first; taking the handle out of the multi handle (which gives its
        // connection back for reuse; a second removal does nothing) and keeping it can wait.
        transfer->task->complete(std::move(transfer->body), std::move(response), std::nullopt);
        curl_multi_remove_handle(multi, easy);
        recycleHandle(*transfer);
        return;
    }

    curl_multi_remove_handle(multi, easy);

    URLError::Code code = errorCodeFor(result);
    if (transfer->refusal) {
        code = *transfer->refusal;
    }
    switch (transfer->challenge) {
        case Transfer::Challenge::Cancelled:
            code = URLError::Cancelled;
            break;
        case Transfer::Challenge::Rejected:
            code = URLError::ServerCertificateUntrusted;
            break;
        case Transfer::Challenge::TimedOut:
            code = URLError::TimedOut;
            break;
        case Transfer::Challenge::None:
        case Transfer::Challenge::Accepted:
            break;
    }
    transfer->task->complete(std::nullopt, nullptr,
                             URLError::make(code, requestURL.absoluteString(),
                                            transfer->challengeHost.empty() ? requestURL.host().value_or("")
                                                                            : transfer->challengeHost));
    recycleHandle(*transfer);
}

SessionEngine::IdleHandle SessionEngine::takeHandle() {
    if (m_idleHandles.empty()) {
        return IdleHandle { curl_easy_init(), nullptr };
    }
    IdleHandle handle = std::move(m_idleHandles.back());
    m_idleHandles.pop_back();
    return handle;
}

void SessionEngine::recycleHandle(Transfer& transfer) {
    // A few handles are enough: one per connection a host may have at once.
    const auto kept = static_cast<std::size_t>(std::max(1, m_settings.maxConnectionsPerHost));
    if (transfer.easy == nullptr || m_idleHandles.size() >= kept) {
        return;  // the transfer cleans its handle up
    }
    // The connections stay with the multi handle, which checks each again before reuse. The handle
    // keeps the settings it was given for the next transfer with the same settings; its pointers to
    // this transfer are read only while a transfer runs, and the next one sets its own.
    if (transfer.settingsChanged || !transfer.settings) {
        // Every option back to libcurl's default; the next transfer sets all of its own.
        curl_easy_reset(transfer.easy);
        transfer.settings = nullptr;
    }
    m_idleHandles.push_back(IdleHandle { transfer.easy, std::move(transfer.settings) });
    transfer.easy = nullptr;
}

bool SessionEngine::followRedirect(const std::shared_ptr<Transfer>& transfer, long status) {
    CURL* easy = transfer->easy;
    char* location = nullptr;
    if (!isRedirectStatus(status) || curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
        location == nullptr) {
        return false;  // an answer of its own
    }
    const URLRequest& request = transfer->task->originalRequest();
    const std::string& failingURL = request.url().absoluteString();
    const auto fail = [&](URLError::Code code) {
        transfer->task->complete(std::nullopt, nullptr, URLError::make(code, failingURL));
        return true;
    };
    const auto target = URL::parse(location);
    if (!target || !TransportSecurity::isSameOrigin(request.url(), *target)) {
        return fail(URLError::RedirectRefused);
    }
    if (++transfer->redirects > TransportSecurity::kMaximumRedirects) {
        return fail(URLError::HTTPTooManyRedirects);
    }
    const auto now = Clock::now();
    // The handle's settings no longer match its request's: it is reset before it serves another.
    transfer->settingsChanged = true;
    CheckedOptions options(easy);
    if (transfer->resourceDeadline != Clock::time_point::max()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(transfer->resourceDeadline - now);
        if (left.count() <= 0) {
            return fail(URLError::TimedOut);
        }
        options.set(CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    }
    options.set(CURLOPT_URL, target->absoluteString().c_str());
    // A 303, and a 301 or 302 answering a POST, go on as a GET without the body; 307 and 308 repeat
    // the request as it was.
    const std::string& method = request.httpMethod();
    if (method != "GET" && method != "HEAD" &&
        (status == 303 || ((status == 301 || status == 302) && method == "POST"))) {
        options.set(CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
        options.set(CURLOPT_HTTPGET, 1L);
    }
    if (options.failure() || curl_multi_add_handle(static_cast<CURLM*>(m_multi), easy) != CURLM_OK) {
        return fail(URLError::Unknown);
    }
    transfer->body.clear();
    transfer->responseHeaders = HTTPHeaderFields {};
    transfer->replyBegun = false;
    transfer->lastActivity = now;
    m_transfers.emplace(easy, transfer);
    return true;
}

void SessionEngine::finishCancelled(void* easy) {
    auto found = m_transfers.find(easy);
    if (found == m_transfers.end()) {
        return;
    }
    found->second->challenge = Transfer::Challenge::Cancelled;
    finish(easy, CURLE_ABORTED_BY_CALLBACK);
}

void SessionEngine::finishTimedOut(void* easy) {
    finish(easy, CURLE_OPERATION_TIMEDOUT);
}

void SessionEngine::cancelEveryTransfer() {
    std::vector<void*> handles;
    for (const auto& entry : m_transfers) {
        handles.push_back(entry.first);
    }
    for (void* easy : handles) {
        finishCancelled(easy);
    }
}

bool SessionEngine::decideServerTrust(Transfer& transfer,
                                      std::vector<Certificate> chain,
                                      const std::string& host,
                                      int port) {
    transfer.challengeHost = host;
    auto trust = ServerTrust::create(std::move(chain), TrustPolicy::ssl(host), m_settings.extraAnchors);
    const std::shared_ptr<URLSession>& session = transfer.task->session();
    auto delegate = session->delegate();

    AuthChallengeDisposition disposition = AuthChallengeDisposition::PerformDefaultHandling;
    std::shared_ptr<URLCredential> credential;
    if (delegate) {
        auto answer = std::make_shared<ChallengeAnswer>();
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                transfer.challenge = Transfer::Challenge::Cancelled;
                return false;
            }
            m_challengeTask = transfer.task->taskIdentifier();
            m_challenge = answer;
        }
        AuthenticationChallenge challenge;
        challenge.protectionSpace =
            ProtectionSpace { host, port, "https", ProtectionSpace::kAuthenticationMethodServerTrust, trust };
        auto responder = std::make_shared<ChallengeResponder>();
        responder->answer = answer;
        URLSessionDelegate::ChallengeCompletion completion =
            [responder](AuthChallengeDisposition value, std::shared_ptr<URLCredential> with) {
                responder->answer->give(value, std::move(with));
            };
        responder.reset();
        // Strong on purpose: the call must reach the delegate even if the session is let go meanwhile.
        session->delegateQueue()->addOperation([session, delegate, challenge = std::move(challenge),
                                                completion = std::move(completion)]() mutable {
            delegate->didReceiveChallenge(session, challenge, std::move(completion));
        });

        // The connection waits for the answer, at most as long as the task may stay idle.
        auto deadline = transfer.resourceDeadline;
        if (transfer.idleTimeout.count() > 0) {
            deadline = std::min(deadline, Clock::now() + transfer.idleTimeout);
        }
        {
            std::unique_lock lock(answer->mutex);
            answer->answered.wait_until(lock, deadline, [&] { return answer->disposition.has_value(); });
            if (answer->disposition) {
                disposition = *answer->disposition;
                credential = answer->credential;
            }
        }
        bool cancelled = false;
        {
            std::lock_guard lock(m_mutex);
            m_challenge = nullptr;
            m_challengeTask = 0;
            cancelled = m_stopping || m_cancelAll ||
                        std::find(m_cancelled.begin(), m_cancelled.end(), transfer.task->taskIdentifier()) !=
                            m_cancelled.end();
        }
        transfer.lastActivity = Clock::now();
        if (cancelled) {
            transfer.challenge = Transfer::Challenge::Cancelled;
            return false;
        }
        if (!answer->disposition) {
            transfer.challenge = Transfer::Challenge::TimedOut;
            return false;
        }
    }

    switch (disposition) {
        case AuthChallengeDisposition::UseCredential:
            if (credential && credential->serverTrust()) {
                transfer.challenge = Transfer::Challenge::Accepted;
                return true;
            }
            break;  // no credential: the platform decides
        case AuthChallengeDisposition::CancelAuthenticationChallenge:
            transfer.challenge = Transfer::Challenge::Cancelled;
            return false;
        case AuthChallengeDisposition::PerformDefaultHandling:
        case AuthChallengeDisposition::RejectProtectionSpace:
            break;
    }
    if (trust->evaluate(TrustPolicy::ssl(host))) {
        transfer.challenge = Transfer::Challenge::Accepted;
        return true;
    }
    transfer.challenge = Transfer::Challenge::Rejected;
    return false;
}

}  // namespace platform
