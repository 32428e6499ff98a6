#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/foundation/OperationQueue.h"
#include "platform/net/URLSessionConfiguration.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/net/URLSessionDelegate.h"

namespace platform {

class SessionEngine;

// A URL session: loads HTTP and HTTPS requests on a thread of its own (one libcurl multi handle),
// reusing connections and opening at most httpMaximumConnectionsPerHost connections to a host.
// Task completions and delegate calls run on the delegate queue.
// Every method is safe from any thread.
//
// The session holds its delegate strongly until the session is
// invalidated (finishTasksAndInvalidate or invalidateAndCancel): a delegate that holds its session
// forms a cycle that only invalidation breaks. A session that is never invalidated lives as long as
// something holds it (running tasks hold it too).
//
// Server trust: every new TLS connection is first handed to the delegate as a server-trust challenge
// (see URLSessionDelegate); without a delegate the platform's own evaluation decides. Either way the
// decision comes before any byte of the request is sent: a server that is not trusted never sees
// the request. While a challenge waits for the delegate's answer, the session's other transfers wait too
// (the answer is bounded by the task's time-out).
class URLSession : public std::enable_shared_from_this<URLSession> {
public:
    // `delegateQueue` none: the session makes a serial queue of its own.
    static std::shared_ptr<URLSession> create(URLSessionConfiguration configuration,
                                              std::shared_ptr<URLSessionDelegate> delegate = nullptr,
                                              std::shared_ptr<OperationQueue> delegateQueue = nullptr);

    const URLSessionConfiguration& configuration() const { return m_configuration; }
    // None once the session has been invalidated.
    std::shared_ptr<URLSessionDelegate> delegate() const;
    const std::shared_ptr<OperationQueue>& delegateQueue() const { return m_delegateQueue; }

    // A suspended task for `request`; resume() starts it. A task of an invalidated session ends with
    // the "cancelled" error when resumed.
    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request,
                                                 URLSessionDataTask::CompletionHandler completion);

    // No new task starts; once the running ones have completed, the delegate hears
    // didBecomeInvalid and the session lets it go.
    void finishTasksAndInvalidate();
    // The same, cancelling the running tasks.
    void invalidateAndCancel();

    class Private {
        explicit Private() = default;
        friend class URLSession;
    };
    URLSession(Private,
               URLSessionConfiguration configuration,
               std::shared_ptr<URLSessionDelegate> delegate,
               std::shared_ptr<OperationQueue> delegateQueue);
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    // Requests of every session of the process that have started and whose completion has not yet
    // returned (on its delegate queue). Safe from any thread.
    static std::size_t requestsInFlight();

private:
    friend class URLSessionDataTask;
    friend class SessionEngine;

    void start(const std::shared_ptr<URLSessionDataTask>& task);
    void cancel(const URLSessionDataTask& task);
    // Hands a task's completion to the delegate queue; counts the task out.
    void deliver(URLSessionDataTask::CompletionHandler completion,
                 std::optional<Data> data,
                 std::shared_ptr<HTTPURLResponse> response,
                 std::optional<Error> error,
                 bool counted);
    // Invalidation ends once no task runs: tells the delegate and lets it go.
    void finishInvalidationIfIdleLocked();

    const URLSessionConfiguration m_configuration;
    const std::shared_ptr<OperationQueue> m_delegateQueue;
    const std::shared_ptr<SessionEngine> m_engine;
    std::atomic<std::uint64_t> m_nextTaskIdentifier { 1 };

    mutable std::mutex m_mutex;
    std::shared_ptr<URLSessionDelegate> m_delegate;
    std::size_t m_runningTasks { 0 };
    bool m_invalidated { false };
    bool m_invalidationDelivered { false };
};

}  // namespace platform
