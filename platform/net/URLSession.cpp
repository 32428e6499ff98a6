/*
 * Runs a session's task life cycle: dataTask makes tasks bound to the session, start counts a task
 * in and hands it to the engine, and deliver posts its completion to the delegate queue and counts
 * it out. m_mutex guards the delegate, the running-task count and the invalidation flags; a
 * process-wide atomic counts requests until their handler has returned. Once the session is
 * invalidated and no counted task runs, the delegate is told once and released.
 */
#include "platform/net/URLSession.h"

#include <atomic>

#include "platform/net/SessionEngine.h"
#include "platform/net/TrustStore.h"
#include "platform/net/URLError.h"

namespace platform {

namespace {

// A queue with at most one concurrent operation, so a session without its own queue runs its
// completions and invalidation call one at a time.
std::shared_ptr<OperationQueue> queueOrSerial(std::shared_ptr<OperationQueue> queue) {
    if (queue) {
        return queue;
    }
    auto serial = OperationQueue::create("URLSession delegate queue");
    serial->setMaxConcurrentOperationCount(1);
    return serial;
}

std::atomic<std::size_t>& requestsInFlightCount() {
    static std::atomic<std::size_t> count { 0 };
    return count;
}

}  // namespace

std::size_t URLSession::requestsInFlight() {
    return requestsInFlightCount().load();
}

// m_engine's settings read m_configuration, which is declared before it and so already set;
// reordering the members would hand the engine an unset configuration.
URLSession::URLSession(Private,
                       URLSessionConfiguration configuration,
                       std::shared_ptr<URLSessionDelegate> delegate,
                       std::shared_ptr<OperationQueue> delegateQueue)
    : m_configuration(std::move(configuration)),
      m_delegateQueue(queueOrSerial(std::move(delegateQueue))),
      m_engine(SessionEngine::create(SessionEngine::Settings {
          m_configuration.httpMaximumConnectionsPerHost,
          m_configuration.timeoutIntervalForRequest,
          m_configuration.timeoutIntervalForResource,
          m_configuration.extraTrustAnchors,
      })),
      m_delegate(std::move(delegate)) {}

URLSession::~URLSession() {
    m_engine->stop();
}

std::shared_ptr<URLSession> URLSession::create(URLSessionConfiguration configuration,
                                               std::shared_ptr<URLSessionDelegate> delegate,
                                               std::shared_ptr<OperationQueue> delegateQueue) {
    return std::make_shared<URLSession>(Private {}, std::move(configuration), std::move(delegate),
                                        std::move(delegateQueue));
}

std::shared_ptr<URLSessionDelegate> URLSession::delegate() const {
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request,
                                                         URLSessionDataTask::CompletionHandler completion) {
    // Identifiers start at 1 and the atomic increment keeps them distinct within the session. The
    // task holds the session through shared_from_this, which needs the session owned by a
    // shared_ptr, as create ensures.
    return std::make_shared<URLSessionDataTask>(URLSessionDataTask::Private {}, m_nextTaskIdentifier++,
                                                shared_from_this(), std::move(request),
                                                std::move(completion));
}

void URLSession::start(const std::shared_ptr<URLSessionDataTask>& task) {
    bool counted = false;
    {
        std::lock_guard lock(m_mutex);
        // Checking the flag and counting under one lock keeps invalidation from finishing between
        // them; a counted task holds back didBecomeInvalid until it is delivered.
        if (!m_invalidated) {
            ++m_runningTasks;
            ++requestsInFlightCount();
            counted = true;
        }
    }
    if (counted) {
        std::lock_guard lock(task->m_mutex);
        task->m_countedBySession = true;
    } else {
        // The task was not marked counted, so deliver neither decrements the counters nor touches
        // invalidation.
        task->complete(std::nullopt, nullptr,
                       URLError::make(URLError::Cancelled, task->originalRequest().url().absoluteString()));
        return;
    }
    m_engine->add(task);
}

void URLSession::cancel(const URLSessionDataTask& task) {
    m_engine->cancel(task.taskIdentifier());
}

void URLSession::deliver(URLSessionDataTask::CompletionHandler completion,
                         std::optional<Data> data,
                         std::shared_ptr<HTTPURLResponse> response,
                         std::optional<Error> error,
                         bool counted) {
    // The process counter drops only after the handler returns, so requestsInFlight includes a
    // handler still running; with no handler it drops at once.
    if (completion) {
        m_delegateQueue->addOperation([completion = std::move(completion), data = std::move(data),
                                       response = std::move(response), error = std::move(error),
                                       counted]() mutable {
            completion(std::move(data), std::move(response), std::move(error));
            if (counted) {
                --requestsInFlightCount();
            }
        });
    } else if (counted) {
        --requestsInFlightCount();
    }
    if (counted) {
        std::lock_guard lock(m_mutex);
        // Guarded against zero; when this was the last task of an invalidated session, the
        // delegate is told here.
        if (m_runningTasks > 0) {
            --m_runningTasks;
        }
        finishInvalidationIfIdleLocked();
    }
}

void URLSession::finishTasksAndInvalidate() {
    std::lock_guard lock(m_mutex);
    m_invalidated = true;
    finishInvalidationIfIdleLocked();
}

void URLSession::invalidateAndCancel() {
    {
        std::lock_guard lock(m_mutex);
        m_invalidated = true;
        finishInvalidationIfIdleLocked();
    }
    // Called after the lock is released; the completions it brings go through deliver, which takes
    // m_mutex.
    m_engine->cancelAll();
}

void URLSession::finishInvalidationIfIdleLocked() {
    // Goes on at most once per session, and only after invalidation with no counted task running.
    if (!m_invalidated || m_invalidationDelivered || m_runningTasks > 0) {
        return;
    }
    m_invalidationDelivered = true;
    auto delegate = std::move(m_delegate);
    m_delegate = nullptr;
    if (delegate) {
        // Strong on purpose: the delegate hears of the invalidation, then both may go.
        m_delegateQueue->addOperation([session = shared_from_this(), delegate = std::move(delegate)] {
            delegate->didBecomeInvalid(session, std::nullopt);
        });
    }
}

}  // namespace platform
