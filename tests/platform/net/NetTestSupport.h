#pragma once

#include <gtest/gtest.h>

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

}  // namespace lumaro::testing
