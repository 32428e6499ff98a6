/*
 * Keeps a task's state (Suspended, Running, Canceling, Completed) under m_mutex. resume hands the
 * task to its session; cancel asks the session's engine to stop a started task or completes an
 * unstarted one at once. complete records the outcome a single time and passes the handler to the
 * session's deliver outside the lock.
 */
#include "platform/net/URLSessionDataTask.h"

#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"

namespace platform {

URLSessionDataTask::URLSessionDataTask(Private,
                                       std::uint64_t identifier,
                                       std::shared_ptr<URLSession> session,
                                       URLRequest request,
                                       CompletionHandler completion)
    : m_identifier(identifier),
      m_session(std::move(session)),
      m_request(std::move(request)),
      m_completion(std::move(completion)) {}

URLSessionDataTask::State URLSessionDataTask::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

std::shared_ptr<HTTPURLResponse> URLSessionDataTask::response() const {
    std::lock_guard lock(m_mutex);
    return m_response;
}

std::optional<Error> URLSessionDataTask::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

void URLSessionDataTask::resume() {
    {
        std::lock_guard lock(m_mutex);
        // Resuming twice, or after cancel or completion, does nothing.
        if (m_state != State::Suspended) {
            return;
        }
        m_state = State::Running;
        m_started = true;
    }
    // Called outside the task's lock, since start takes that lock itself to mark the task counted.
    m_session->start(shared_from_this());
}

void URLSessionDataTask::cancel() {
    bool started = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_state == State::Completed || m_state == State::Canceling) {
            return;
        }
        started = m_started;
        m_state = State::Canceling;
    }
    // A started task finishes when the engine reports it; one never resumed gets the cancelled
    // error here, uncounted.
    if (started) {
        m_session->cancel(*this);
    } else {
        complete(std::nullopt, nullptr,
                 URLError::make(URLError::Cancelled, m_request.url().absoluteString()));
    }
}

void URLSessionDataTask::complete(std::optional<Data> data,
                                  std::shared_ptr<HTTPURLResponse> response,
                                  std::optional<Error> error) {
    CompletionHandler completion;
    bool counted = false;
    {
        std::lock_guard lock(m_mutex);
        // The first completion wins; later ones are dropped.
        if (m_state == State::Completed) {
            return;
        }
        m_state = State::Completed;
        m_response = response;
        m_error = error;
        counted = m_countedBySession;
        // Moved out so the handler can run only once and deliver can be called without the lock.
        completion = std::move(m_completion);
        m_completion = nullptr;
    }
    m_session->deliver(std::move(completion), std::move(data), std::move(response), std::move(error),
                       counted);
}

}  // namespace platform
