#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/loopback_service/LoopbackReply.h"
#include "tools/loopback_service/LoopbackReportingService.h"
#include "tools/loopback_service/LoopbackRequest.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace lumaro::testing {

// The reporting service on the loopback interface, for tests and for people (tools/loopback_service):
// an HTTP/1.1 server on 127.0.0.1, with TLS when given a certificate and key, keeping connections
// alive between requests. It reads every request strictly (LoopbackHttpReader; malformed requests
// are answered with 400 and the connection closed), parses multipart/form-data bodies strictly
// (LoopbackMultipartParser), records every request, and answers with the next scripted reply, or,
// when none is queued, as the reporting service would (LoopbackReportingService).
//
// One thread accepts connections and each connection has a thread of its own. Every method is safe
// from any thread.
class LoopbackService {
public:
    struct Options {
        std::string apiKey { "loopback-api-key" };
        std::string applicationId { "101" };
        // 0: any free port.
        std::uint16_t port { 0 };
        // Both set: HTTPS with this certificate (chain) and key, PEM files.
        std::filesystem::path certificateFile;
        std::filesystem::path keyFile;
    };
    // Called on the connection's thread for every request, with the reply it gets.
    using Observer = std::function<void(const LoopbackRequest&, const LoopbackReply&)>;

    // Listens at once. Throws std::runtime_error when the port or the TLS files cannot be used.
    static std::unique_ptr<LoopbackService> start(Options options);
    ~LoopbackService();
    LoopbackService(const LoopbackService&) = delete;
    LoopbackService& operator=(const LoopbackService&) = delete;

    // Closes every connection and stops listening (also done when the service goes away).
    void stop();

    std::uint16_t port() const { return m_port; }
    bool isSecure() const { return m_tls != nullptr; }
    // "http://127.0.0.1:<port>" (https when secure).
    std::string baseURL() const;
    // The base URL with the service's path, "/api/v1.2/webservice.php".
    std::string endpointURL() const;

    // Replies for the coming requests, in order; requests beyond them get the service's own reply.
    void enqueueReply(LoopbackReply reply);
    std::size_t pendingReplies() const;

    std::vector<LoopbackRequest> requests() const;
    std::size_t requestCount() const;
    // Connections accepted so far, the most that were open at once, and TLS handshakes that failed.
    std::size_t acceptedConnections() const;
    std::size_t maxOpenConnections() const;
    std::size_t failedHandshakes() const;

    void setObserver(Observer observer);
    LoopbackReportingService& reportingService() { return m_service; }

    class Private {
        explicit Private() = default;
        friend class LoopbackService;
    };
    LoopbackService(Private, Options options);

private:
    struct Connection;

    void acceptLoop();
    void serve(const std::shared_ptr<Connection>& connection);
    // Waits `seconds`, or less when the service stops; answers whether it is still running.
    bool pause(double seconds);
    void closeConnection(Connection& connection);

    const Options m_options;
    LoopbackReportingService m_service;
    SSL_CTX* m_tls { nullptr };
    int m_listener { -1 };
    int m_wakePipe[2] { -1, -1 };
    std::uint16_t m_port { 0 };
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping { false };
    std::deque<LoopbackReply> m_replies;
    std::vector<LoopbackRequest> m_requests;
    std::list<std::shared_ptr<Connection>> m_connections;
    std::size_t m_accepted { 0 };
    std::size_t m_open { 0 };
    std::size_t m_maxOpen { 0 };
    std::size_t m_failedHandshakes { 0 };
    Observer m_observer;
};

}  // namespace lumaro::testing
