#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WakeSignal.h"
#include "platform/net/Certificate.h"
#include "platform/net/ServerTrust.h"

namespace platform {

class TransferSettings;
class URLSessionDataTask;

// The transfer machinery of one URL session: a libcurl multi handle driven by a thread of its own
// (started with the first task), which runs every transfer of the session, keeps idle connections
// and the easy handles of ended transfers for reuse, and limits the connections per host. The session's own
// header explains what callers see; this class is the session's inside.
class SessionEngine : public std::enable_shared_from_this<SessionEngine> {
public:
    struct Settings {
        int maxConnectionsPerHost { 4 };
        TimeInterval requestTimeout { 60 };
        TimeInterval resourceTimeout { 60 };
        std::vector<Certificate> extraAnchors;
    };

    static std::shared_ptr<SessionEngine> create(Settings settings);
    ~SessionEngine();
    SessionEngine(const SessionEngine&) = delete;
    SessionEngine& operator=(const SessionEngine&) = delete;

    // Starts a task's transfer (the task must be running).
    void add(std::shared_ptr<URLSessionDataTask> task);
    // Ends a task's transfer with the "cancelled" error (a challenge it waits on is cancelled too).
    void cancel(std::uint64_t taskIdentifier);
    void cancelAll();
    // Ends the thread; transfers still running end with the "cancelled" error. Called by the
    // session when it goes away (possibly on the engine's own thread, which then ends by itself).
    void stop();
    // Engine threads of the process that were told to stop and have not ended yet. A test process
    // waits for none before it ends, so that no thread is still tearing down while the leak check runs.
    static int endingThreadCount();

    struct Transfer;
    struct ChallengeAnswer;

    // Called on the engine's thread by the TLS verification of a new connection: asks the session's
    // delegate (or evaluates by default) and answers whether the server is trusted.
    bool decideServerTrust(Transfer& transfer,
                           std::vector<Certificate> chain,
                           const std::string& host,
                           int port);

private:
    explicit SessionEngine(Settings settings);
    void run();
    void begin(const std::shared_ptr<URLSessionDataTask>& task);
    void collectFinished();
    void expireIdleTransfers();
    int pollTimeoutMilliseconds() const;
    // Whether a transfer in flight still waits for the first line of its reply.
    bool awaitsReply() const;
    void finish(void* easy, int curlResult);
    // An easy handle of an ended transfer, with the settings it keeps (none: libcurl's defaults).
    struct IdleHandle {
        void* easy { nullptr };  // CURL*
        std::unique_ptr<TransferSettings> settings;
    };
    // An easy handle for a new transfer: one a finished transfer gave back, else a new one.
    IdleHandle takeHandle();
    // Takes back the handle of a transfer that has ended, for a later transfer: with its settings
    // when they are still those of its request, else reset.
    void recycleHandle(Transfer& transfer);
    // Goes on with a redirect that the reply of a finished transfer asks for, within the request's
    // origin, or ends the task when the redirect leaves it. Answers false when the reply is no
    // redirect to follow.
    bool followRedirect(const std::shared_ptr<Transfer>& transfer, long status);
    void finishCancelled(void* easy);
    void finishTimedOut(void* easy);
    void cancelEveryTransfer();
    // Ends the engine thread's wait (from any thread): its sleep with nothing in flight when
    // `sleepingIdle` (read under m_mutex), else its wait for its sockets. A wake-up given while the
    // thread is busy is kept, so its next wait ends at once.
    void wake(bool sleepingIdle);
    // With nothing in flight: sleeps until new work, a cancel or the stop arrives, or `timeoutMilliseconds`.
    void waitForWork(int timeoutMilliseconds);
    // Waits for the transfers' sockets, the wake-up, or `timeoutMilliseconds`; consumes the wake-up.
    // With `replyExpected`, looks for a short, bounded while before it sleeps. Answers whether
    // anything was ready.
    bool waitForActivity(int timeoutMilliseconds, bool replyExpected);

    const Settings m_settings;
    void* m_multi { nullptr };  // CURLM*, used on the engine's thread only
    int m_wakeFd { -1 };        // an event counter: written by wake(), read back by the engine's thread
    std::thread m_thread;
    bool m_detached { false };  // set by stop() on the engine's own thread, read by it afterwards

    std::mutex m_mutex;
    std::vector<std::shared_ptr<URLSessionDataTask>> m_added;
    std::vector<std::uint64_t> m_cancelled;
    bool m_cancelAll { false };
    bool m_stopping { false };
    // Whether the engine's thread sleeps on m_idleWake (nothing in flight, no sockets to watch): a
    // futex wake then hands new work over, cheaper than the event counter and the sockets' wait.
    bool m_sleepingIdle { false };
    WakeSignal m_idleWake;
    // The challenge the engine's thread waits on, if any, so that a cancel can end the wait.
    std::uint64_t m_challengeTask { 0 };
    std::shared_ptr<ChallengeAnswer> m_challenge;

    // The engine's thread only.
    std::map<void*, std::shared_ptr<Transfer>> m_transfers;
    std::vector<IdleHandle> m_idleHandles;
};

}  // namespace platform
