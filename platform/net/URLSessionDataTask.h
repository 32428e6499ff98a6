#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/PlistValue.h"
#include "platform/net/Error.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

namespace platform {

class URLSession;

// One request of a session, made suspended; resume() starts it. Its completion runs exactly once, on
// the session's delegate queue, with the reply's body (empty, not none, for an empty reply), the
// HTTP response, and the error (none on success; on failure the body and response are none).
//
// A task keeps its session alive (so a session may be dropped while its tasks run).
class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
public:
    using CompletionHandler =
        std::function<void(std::optional<Data>, std::shared_ptr<HTTPURLResponse>, std::optional<Error>)>;
    enum class State { Running, Suspended, Canceling, Completed };

    std::uint64_t taskIdentifier() const { return m_identifier; }
    const URLRequest& originalRequest() const { return m_request; }
    State state() const;
    // After completion: the response and the error it ended with.
    std::shared_ptr<HTTPURLResponse> response() const;
    std::optional<Error> error() const;

    // Starts a suspended task; does nothing otherwise.
    void resume();
    // Ends the task with the "cancelled" error unless it has completed already. Safe from any thread,
    // the completion included.
    void cancel();

    class Private {
        explicit Private() = default;
        friend class URLSession;
    };
    URLSessionDataTask(Private,
                       std::uint64_t identifier,
                       std::shared_ptr<URLSession> session,
                       URLRequest request,
                       CompletionHandler completion);

private:
    friend class SessionEngine;
    friend class URLSession;

    // Completes the task once (later calls do nothing): records the outcome and hands the completion
    // to the delegate queue.
    void complete(std::optional<Data> data,
                  std::shared_ptr<HTTPURLResponse> response,
                  std::optional<Error> error);
    const std::shared_ptr<URLSession>& session() const { return m_session; }

    const std::uint64_t m_identifier;
    // Strong on purpose: a task keeps its session (and with it the session's thread) alive.
    const std::shared_ptr<URLSession> m_session;
    const URLRequest m_request;

    mutable std::mutex m_mutex;
    State m_state { State::Suspended };
    bool m_started { false };
    // Whether the session counts the task among its running ones (until it completes).
    bool m_countedBySession { false };
    CompletionHandler m_completion;
    std::shared_ptr<HTTPURLResponse> m_response;
    std::optional<Error> m_error;
};

}  // namespace platform
