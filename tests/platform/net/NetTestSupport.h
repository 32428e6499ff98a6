#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSession.h"

namespace lumaro::testing {

// What a data task's completion received, and where it ran.
struct TaskOutcome {
    std::optional<platform::Data> data;
    std::shared_ptr<platform::HTTPURLResponse> response;
    std::optional<platform::Error> error;
    bool ranOnMainThread { true };
    std::shared_ptr<platform::OperationQueue> queue;

    std::string body() const { return data ? std::string(data->begin(), data->end()) : std::string(); }
};

// Collects one completion from the delegate queue; the test waits for it on the main run loop. The
// state is shared with the handler, so a completion that comes late finds it still there.
class CompletionProbe {
public:
    platform::URLSessionDataTask::CompletionHandler handler() {
        return [state = m_state](std::optional<platform::Data> data,
                                 std::shared_ptr<platform::HTTPURLResponse> response,
                                 std::optional<platform::Error> error) {
            std::lock_guard lock(state->mutex);
            ++state->calls;
            state->outcome = TaskOutcome { std::move(data), std::move(response), std::move(error),
                                           platform::RunLoop::main().isCurrentThreadMain(),
                                           platform::OperationQueue::current() };
        };
    }
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return platform::RunLoop::main().runUntil([this] { return calls() > 0; }, timeout);
    }
    int calls() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->calls;
    }
    TaskOutcome outcome() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->outcome.value_or(TaskOutcome {});
    }

private:
    struct State {
        std::mutex mutex;
        int calls { 0 };
        std::optional<TaskOutcome> outcome;
    };
    std::shared_ptr<State> m_state { std::make_shared<State>() };
};

// Loads a request on the session and waits for its completion.
inline TaskOutcome load(const std::shared_ptr<platform::URLSession>& session, platform::URLRequest request) {
    CompletionProbe probe;
    session->dataTask(std::move(request), probe.handler())->resume();
    EXPECT_TRUE(probe.wait());
    return probe.outcome();
}

inline platform::URLRequest requestFor(const std::string& url) {
    auto parsed = platform::URL::parse(url);
    EXPECT_TRUE(parsed) << url;
    return platform::URLRequest(*parsed);
}

inline bool waitFor(const std::function<bool()>& condition) {
    return platform::RunLoop::main().runUntil(condition, std::chrono::seconds(10));
}

// A loopback port that nobody listens on: a socket bound to it but not listening keeps it taken
// until release() (or the end of the object).
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort() : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool bound = ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                           ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        EXPECT_TRUE(bound);
        m_port = ntohs(address.sin_port);
    }
    ~ClosedLoopbackPort() { release(); }
    ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
    ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;

    std::uint16_t port() const { return m_port; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Frees the port (for a server to listen on).
    void release() {
        if (m_socket >= 0) {
            ::close(m_socket);
            m_socket = -1;
        }
    }

private:
    int m_socket;
    std::uint16_t m_port { 0 };
};

}  // namespace lumaro::testing
