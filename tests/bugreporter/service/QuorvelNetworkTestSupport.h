#pragma once

// Shared by the HTTP client and service-operation tests: a loopback reporting service that the
// framework's endpoint points at, and a probe that records what a request's completion received.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/service/QuorvelNetworkManager.h"
#include "platform/foundation/RunLoop.h"
#include "tests/bugreporter/service/QuorvelTestFixture.h"
#include "tools/loopback_service/LoopbackService.h"

namespace quorvel_test {

// What one completion received, and where.
struct ReplyOutcome {
    quorvel::QuorvelReplyResult result;
    std::optional<platform::Error> error;
    int status { -1 };
    bool onMainThread { false };
    std::int64_t requestsInFlight { -1 };

    const platform::Json::Value* json() const { return std::get_if<platform::Json::Value>(&result); }
    bool hasNoResult() const { return std::holds_alternative<std::monostate>(result); }
};

// Counts the calls of one completion (they run on the main thread, so no lock is needed).
class ReplyProbe {
public:
    explicit ReplyProbe(std::shared_ptr<quorvel::QuorvelNetworkManager> client = nullptr)
        : m_client(std::move(client)) {}

    quorvel::QuorvelNetworkManager::Completion completion() {
        return [state = m_state, client = m_client](quorvel::QuorvelReplyResult result,
                                                    std::optional<platform::Error> error, int status) {
            ++state->calls;
            state->outcome.result = std::move(result);
            state->outcome.error = std::move(error);
            state->outcome.status = status;
            state->outcome.onMainThread = platform::RunLoop::main().isCurrentThreadMain();
            state->outcome.requestsInFlight = client ? client->networkRequestNumber() : -1;
        };
    }
    // Waits for the first call, then lets the main queue run a little longer so that a second call
    // would be seen.
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const bool called = platform::RunLoop::main().runUntil([this] { return calls() > 0; }, timeout);
        platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(20));
        return called;
    }
    int calls() const { return m_state->calls; }
    const ReplyOutcome& outcome() const { return m_state->outcome; }

private:
    struct State {
        int calls { 0 };
        ReplyOutcome outcome;
    };
    std::shared_ptr<State> m_state { std::make_shared<State>() };
    std::shared_ptr<quorvel::QuorvelNetworkManager> m_client;
};

inline bool waitUntil(const std::function<bool()>& condition) {
    return platform::RunLoop::main().runUntil(condition, std::chrono::seconds(10));
}

// A clean store, a loopback service, and the framework's endpoint and header key pointing at it.
class LoopbackFixture : public QuorvelTestFixture {
protected:
    void SetUp() override {
        QuorvelTestFixture::SetUp();
        quorvel::QuorvelSDK::resetConfigurationForTesting();
        peer = lumaro::testing::LoopbackService::start(options());
        quorvel::QuorvelSDK::setEndPoint(peer->endpointURL(), "loopback-api-key", {});
    }
    void TearDown() override {
        peer->stop();
        quorvel::QuorvelSDK::resetConfigurationForTesting();
        QuorvelTestFixture::TearDown();
    }
    virtual lumaro::testing::LoopbackService::Options options() { return {}; }

    std::unique_ptr<lumaro::testing::LoopbackService> peer;
};

}  // namespace quorvel_test
