#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// A queue of operations that run on the global queue's threads, at most
// maxConcurrentOperationCount() at a time, started in the order they were added (a width of 1 makes
// the queue serial). Operations that are running keep the queue alive. An exception that escapes an
// operation is an uncaught exception of the thread that ran it.
class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
public:
    using Operation = std::function<void()>;
    // The width the system chooses (the default).
    static constexpr int kDefaultMaxConcurrentOperationCount = -1;

    static std::shared_ptr<OperationQueue> create(std::string name = {});
    // The queue whose operation the calling thread is running, or null.
    static std::shared_ptr<OperationQueue> current();

    const std::string& name() const { return m_name; }

    // At most `count` operations run at once; 0 starts none until the width is raised again, and
    // kDefaultMaxConcurrentOperationCount (or any other negative value) lets the system choose.
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    void addOperation(Operation operation);
    // Operations waiting or running.
    std::size_t operationCount() const;
    // Blocks the calling thread until no operation is waiting or running. Called from one of this
    // queue's own operations it would wait forever: a programming error, asserted.
    void waitUntilAllOperationsAreFinished();

    // Made only by create(): only the queue can make the tag.
    class Private {
        explicit Private() = default;
        friend class OperationQueue;
    };
    OperationQueue(Private, std::string name);
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

private:
    std::size_t widthLocked() const;
    // Hands waiting operations to the global queue while the width allows; `lock` holds m_mutex and
    // is released before the hand-over (which wakes a thread), so that the woken thread does not
    // find the queue still locked when its operation ends.
    void startOperations(std::unique_lock<std::mutex>& lock);
    void operationFinished();

    std::string m_name;
    mutable std::mutex m_mutex;
    // Held from the choice of operations to start until they are handed over, so that operations
    // chosen by different threads are handed over in the order they were added.
    std::mutex m_handOverMutex;
    std::condition_variable m_allFinished;
    std::deque<Operation> m_waiting;
    std::size_t m_running { 0 };
    int m_maxConcurrentOperationCount { kDefaultMaxConcurrentOperationCount };
};

}  // namespace platform
