#include "tools/loopback_service/LoopbackService.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>

#include "tools/loopback_service/LoopbackHttpReader.h"
#include "tools/loopback_service/LoopbackHttpText.h"
#include "tools/loopback_service/LoopbackMultipartParser.h"

namespace lumaro::testing {

namespace {

using http_text::lowercased;

std::string reasonPhrase(int status) {
    // Statuses missing from the table get a generic phrase, e.g. 418 gives "HTTP/1.1 418 Status".
    static const std::map<int, const char*> phrases {
        { 100, "Continue" },
        { 200, "OK" },
        { 201, "Created" },
        { 204, "No Content" },
        { 301, "Moved Permanently" },
        { 302, "Found" },
        { 304, "Not Modified" },
        { 400, "Bad Request" },
        { 401, "Unauthorized" },
        { 403, "Forbidden" },
        { 404, "Not Found" },
        { 405, "Method Not Allowed" },
        { 413, "Content Too Large" },
        { 417, "Expectation Failed" },
        { 431, "Request Header Fields Too Large" },
        { 500, "Internal Server Error" },
        { 501, "Not Implemented" },
        { 502, "Bad Gateway" },
        { 503, "Service Unavailable" },
        { 505, "HTTP Version Not Supported" },
    };
    auto found = phrases.find(status);
    return found != phrases.end() ? found->second : "Status";
}

// HTTP/1.0 closes unless the client asks for keep-alive; later versions stay open unless it asks
// for close. The test is a substring search, so "Keep-Alive, Close" on HTTP/1.1 closes.
bool wantsClose(const LoopbackRequest& request) {
    const std::string connection = lowercased(request.header("Connection").value_or(""));
    if (request.version == "HTTP/1.0") {
        return connection.find("keep-alive") == std::string::npos;
    }
    return connection.find("close") != std::string::npos;
}

std::string responseHead(const LoopbackReply& reply, bool close) {
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    if (reply.contentType) {
        head += "Content-Type: " + *reply.contentType + "\r\n";
    }
    // Always the body's size, also for HEAD, where serve() leaves the body out.
    head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
    }
    if (close && !findHeader(reply.headers, "Connection")) {
        head += "Connection: close\r\n";
    }
    return head + "\r\n";
}

// Parses a multipart/form-data body into the request, or says why it could not.
void parseForm(LoopbackRequest& request) {
    const auto contentType = request.header("Content-Type");
    // Only multipart types are tried; other types leave both parts and multipartError empty.
    // Example: multipart/mixed gets boundary()'s message.
    if (!contentType || lowercased(*contentType).rfind("multipart/", 0) != 0) {
        return;
    }
    std::string error;
    const auto boundary = LoopbackMultipartParser::boundary(*contentType, error);
    if (!boundary) {
        request.multipartError = error;
        return;
    }
    auto result = LoopbackMultipartParser::parse(request.body, *boundary);
    if (result.ok()) {
        request.parts = std::move(result.parts);
    } else {
        request.multipartError = std::move(result.error);
    }
}

}  // namespace

// socket becomes -1 once closed and ssl null once freed, both changed under m_mutex. serve() sets
// finished last, so the accept thread may then join the thread.
struct LoopbackService::Connection {
    int socket { -1 };
    std::size_t number { 0 };
    SSL* ssl { nullptr };
    std::thread thread;
    std::atomic<bool> finished { false };
};

LoopbackService::LoopbackService(Private, Options options)
    : m_options(std::move(options)), m_service(m_options.apiKey, m_options.applicationId) {}

std::unique_ptr<LoopbackService> LoopbackService::start(Options options) {
    auto service = std::make_unique<LoopbackService>(Private {}, std::move(options));
    const Options& o = service->m_options;
    if (!o.certificateFile.empty() || !o.keyFile.empty()) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (context == nullptr) {
            throw std::runtime_error("Loopback service: cannot make a TLS context");
        }
        // Stored before the checks below, so that the destructor frees the context when a check
        // throws.
        service->m_tls = context;
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        if (SSL_CTX_use_certificate_chain_file(context, o.certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, o.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(context) != 1) {
            ERR_clear_error();
            throw std::runtime_error("Loopback service: cannot use the certificate " +
                                     o.certificateFile.string() + " with the key " + o.keyFile.string());
        }
    }

    service->m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (service->m_listener < 0) {
        throw std::runtime_error(std::string("Loopback service: socket: ") + std::strerror(errno));
    }
    const int on = 1;
    // Lets a test bind the same fixed port again right after an earlier service closed it.
    setsockopt(service->m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(o.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(service->m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(service->m_listener, 128) != 0) {
        throw std::runtime_error("Loopback service: cannot listen on 127.0.0.1:" + std::to_string(o.port) +
                                 ": " + std::strerror(errno));
    }
    socklen_t length = sizeof address;
    // Reads back the port actually bound, which differs from o.port when that was 0.
    getsockname(service->m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    service->m_port = ntohs(address.sin_port);
    if (::pipe2(service->m_wakePipe, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("Loopback service: pipe: ") + std::strerror(errno));
    }
    // The raw pointer stays valid because stop(), called from the destructor, joins this thread.
    service->m_acceptThread = std::thread([raw = service.get()] { raw->acceptLoop(); });
    return service;
}

LoopbackService::~LoopbackService() {
    stop();
    for (int fd : { m_listener, m_wakePipe[0], m_wakePipe[1] }) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (m_tls != nullptr) {
        SSL_CTX_free(m_tls);
    }
}

void LoopbackService::stop() {
    std::list<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard lock(m_mutex);
        // A second call, such as the destructor's after an explicit stop(), does nothing.
        if (m_stopping) {
            return;
        }
        m_stopping = true;
        // Wakes every connection's thread: blocked reads end, pauses end.
        for (const auto& connection : m_connections) {
            if (connection->socket >= 0) {
                ::shutdown(connection->socket, SHUT_RDWR);
            }
        }
        // Ends every pause() now waiting, so delayed replies are dropped rather than waited out.
        m_stopped.notify_all();
    }
    if (m_wakePipe[1] >= 0) {
        const char byte = 0;
        // The byte is never read, so the pipe stays readable and the accept loop cannot miss it.
        [[maybe_unused]] auto written = ::write(m_wakePipe[1], &byte, 1);
    }
    // The accept thread is joined before the list is taken, so no connection can be added after
    // the swap.
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    // Joined outside the lock, because each connection thread takes m_mutex in closeConnection on
    // its way out.
    for (const auto& connection : connections) {
        if (connection->thread.joinable()) {
            connection->thread.join();
        }
    }
}

std::string LoopbackService::baseURL() const {
    return std::string(isSecure() ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

std::string LoopbackService::endpointURL() const {
    return baseURL() + LoopbackReportingService::kEndpointPath;
}

void LoopbackService::enqueueReply(LoopbackReply reply) {
    std::lock_guard lock(m_mutex);
    // Queued replies go out in order, one for each well-formed request, whichever connection it
    // comes on.
    m_replies.push_back(std::move(reply));
}

std::size_t LoopbackService::pendingReplies() const {
    std::lock_guard lock(m_mutex);
    return m_replies.size();
}

std::vector<LoopbackRequest> LoopbackService::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t LoopbackService::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

std::size_t LoopbackService::acceptedConnections() const {
    std::lock_guard lock(m_mutex);
    return m_accepted;
}

std::size_t LoopbackService::maxOpenConnections() const {
    std::lock_guard lock(m_mutex);
    return m_maxOpen;
}

std::size_t LoopbackService::failedHandshakes() const {
    std::lock_guard lock(m_mutex);
    return m_failedHandshakes;
}

void LoopbackService::setObserver(Observer observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

bool LoopbackService::pause(double seconds) {
    std::unique_lock lock(m_mutex);
    if (seconds > 0) {
        // Waits until the time passes or stop() is called; zero or a negative time does not wait.
        m_stopped.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_stopping; });
    }
    return !m_stopping;
}

void LoopbackService::acceptLoop() {
    while (true) {
        pollfd watched[2] = { { m_listener, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        // Waits with no timeout. An interrupted poll is retried, and any other poll error ends the
        // loop.
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched[1].revents != 0) {
            return;  // stopping
        }
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            continue;
        }
        const int on = 1;
        // Turns off Nagle's algorithm, so small replies go out at once.
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        std::lock_guard lock(m_mutex);
        // Checked under the lock, so no connection thread starts after stop() has shut down the
        // known sockets.
        if (m_stopping) {
            ::close(socket);
            return;
        }
        // Threads of connections that ended are joined here, so a long-running service keeps none.
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if ((*it)->finished && (*it)->thread.joinable()) {
                (*it)->thread.join();
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
        // Connection numbers start at 1; m_maxOpen keeps the highest count of connections open at
        // once.
        connection->number = ++m_accepted;
        m_maxOpen = std::max(m_maxOpen, ++m_open);
        m_connections.push_back(connection);
        // The thread holds its own shared_ptr, so the Connection lives as long as the list or the
        // thread needs it.
        connection->thread = std::thread([this, connection] { serve(connection); });
    }
}

// A second call finds ssl null and socket -1 and changes nothing, so m_open drops once per
// connection. The lock keeps stop() from shutting down a descriptor already closed here.
void LoopbackService::closeConnection(Connection& connection) {
    std::lock_guard lock(m_mutex);
    if (connection.ssl != nullptr) {
        SSL_free(connection.ssl);
        connection.ssl = nullptr;
    }
    if (connection.socket >= 0) {
        ::close(connection.socket);
        connection.socket = -1;
        --m_open;
    }
}

void LoopbackService::serve(const std::shared_ptr<Connection>& connection) {
    // A peer that went away makes writes fail with EPIPE instead of ending the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    const int socket = connection->socket;
    SSL* ssl = nullptr;
    // Stored under the lock, because closeConnection frees it under the same lock.
    if (m_tls != nullptr) {
        ssl = SSL_new(m_tls);
        {
            std::lock_guard lock(m_mutex);
            connection->ssl = ssl;
        }
        SSL_set_fd(ssl, socket);
        // A failed handshake is counted and ends the connection without any HTTP reply.
        if (SSL_accept(ssl) != 1) {
            ERR_clear_error();
            {
                std::lock_guard lock(m_mutex);
                ++m_failedHandshakes;
            }
            closeConnection(*connection);
            connection->finished = true;
            return;
        }
    }

    // A count of zero or less is passed on unchanged. OpenSSL's per-thread error queue is cleared
    // first, so later calls do not see stale errors.
    auto read = [ssl, socket](char* buffer, std::size_t size) -> long {
        if (ssl != nullptr) {
            const int count = SSL_read(ssl, buffer, static_cast<int>(size));
            if (count <= 0) {
                ERR_clear_error();
            }
            return count;
        }
        while (true) {
            const ssize_t count = ::recv(socket, buffer, size, 0);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            return static_cast<long>(count);
        }
    };
    // Loops over partial writes and answers false once the peer is gone or TLS fails.
    auto write = [ssl, socket](std::string_view bytes) -> bool {
        while (!bytes.empty()) {
            long count = 0;
            if (ssl != nullptr) {
                count = SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
                if (count <= 0) {
                    ERR_clear_error();
                    return false;
                }
            } else {
                count = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (count < 0 && errno == EINTR) {
                    continue;
                }
                if (count <= 0) {
                    return false;
                }
            }
            bytes.remove_prefix(static_cast<std::size_t>(count));
        }
        return true;
    };

    LoopbackHttpReader reader(read, write);
    while (true) {
        auto result = reader.next();
        if (result.outcome == LoopbackHttpReader::Outcome::Closed) {
            break;
        }
        LoopbackRequest& request = result.request;
        request.connection = connection->number;
        request.secure = ssl != nullptr;

        LoopbackReply reply;
        bool close = false;
        // A request the reader could not parse gets the reader's status and a JSON message, and
        // the connection closes after it.
        if (result.outcome == LoopbackHttpReader::Outcome::Malformed) {
            const nlohmann::json body = { { "success", false }, { "msg", request.protocolError } };
            reply = LoopbackReply::json(result.status,
                                        body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            close = true;
        } else {
            parseForm(request);
            close = wantsClose(request);
        }

        Observer observer;
        {
            std::lock_guard lock(m_mutex);
            // Numbered from 1 in the order requests are recorded, across all connections.
            request.sequence = m_requests.size() + 1;
            // Recorded before a reply is chosen or delayed, so requests() shows it while its reply
            // waits.
            m_requests.push_back(request);
            // Only well-formed requests take a queued reply; status -1 then keeps the reporting
            // service from being asked.
            if (result.outcome == LoopbackHttpReader::Outcome::Request && !m_replies.empty()) {
                reply = std::move(m_replies.front());
                m_replies.pop_front();
                result.status = -1;  // scripted
            }
            // Copied under the lock and called outside it, so the observer may call back into the
            // service without a deadlock.
            observer = m_observer;
        }
        if (result.outcome == LoopbackHttpReader::Outcome::Request && result.status != -1) {
            reply = m_service.handle(request);
        }
        if (observer) {
            observer(request, reply);
        }
        // A stop during the delay, or a reply that closes without answering, ends the connection
        // with nothing written.
        if (!pause(reply.delaySeconds) || reply.closeWithoutReply) {
            break;
        }
        // A scripted "Connection: close" header also ends the connection after this reply.
        close = close || lowercased(findHeader(reply.headers, "Connection").value_or("")) == "close";
        std::string response = responseHead(reply, close);
        if (request.method != "HEAD") {
            response += reply.body;
        }
        if (!write(response) || close) {
            break;
        }
    }
    if (ssl != nullptr) {
        // Sends TLS close_notify before the socket closes.
        SSL_shutdown(ssl);
        ERR_clear_error();
    }
    closeConnection(*connection);
    // Set last, so the accept thread joins this thread only once it has nothing left to do.
    connection->finished = true;
}

}  // namespace lumaro::testing
