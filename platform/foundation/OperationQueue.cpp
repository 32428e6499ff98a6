/*
 * Runs added operations on the global dispatch queue with a bounded number in flight. Callers
 * change state under m_mutex and then call startOperations, which moves operations from m_waiting
 * into the running count and hands them over. Each finished operation calls operationFinished,
 * which frees its slot, wakes waiters once nothing remains and starts the next. A thread-local
 * pointer records whose operation a thread runs, for current() and the wait check.
 */
#include "platform/foundation/OperationQueue.h"

#include <algorithm>
#include <cassert>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UncaughtException.h"

namespace platform {

namespace {

// The queue whose operation the calling thread is running.
thread_local OperationQueue* t_currentOperationQueue = nullptr;

}  // namespace

OperationQueue::OperationQueue(Private, std::string name) : m_name(std::move(name)) {}

std::shared_ptr<OperationQueue> OperationQueue::create(std::string name) {
    return std::make_shared<OperationQueue>(Private {}, std::move(name));
}

std::shared_ptr<OperationQueue> OperationQueue::current() {
    // The running operation holds its queue, so the queue is alive here.
    return t_currentOperationQueue != nullptr ? t_currentOperationQueue->shared_from_this() : nullptr;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    std::unique_lock lock(m_mutex);
    // Every negative count is stored as the default, so maxConcurrentOperationCount() answers -1
    // for any of them; a raised width starts waiting operations at once.
    m_maxConcurrentOperationCount = count < 0 ? kDefaultMaxConcurrentOperationCount : count;
    startOperations(lock);
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(m_mutex);
    return m_maxConcurrentOperationCount;
}

// Called with m_mutex held. Example: on 2 processors the default width is 4, on 16 it is 16, and
// if hardware_concurrency() answers 0 it is 4.
std::size_t OperationQueue::widthLocked() const {
    if (m_maxConcurrentOperationCount >= 0) {
        return static_cast<std::size_t>(m_maxConcurrentOperationCount);
    }
    // The system's choice: one per processor, and a few at least, since operations often wait on I/O.
    return std::max<std::size_t>(4, std::thread::hardware_concurrency());
}

void OperationQueue::addOperation(Operation operation) {
    std::unique_lock lock(m_mutex);
    m_waiting.push_back(std::move(operation));
    startOperations(lock);
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(m_mutex);
    // An operation counts from addOperation until its operationFinished, including while it is
    // being handed over.
    return m_waiting.size() + m_running;
}

void OperationQueue::startOperations(std::unique_lock<std::mutex>& lock) {
    if (m_waiting.empty() || m_running >= widthLocked()) {
        return;
    }
    std::vector<Operation> starting;
    while (!m_waiting.empty() && m_running < widthLocked()) {
        starting.push_back(std::move(m_waiting.front()));
        m_waiting.pop_front();
        ++m_running;
    }
    // The hand-over lock is taken before m_mutex is released, so a later chooser cannot hand its
    // operations over ahead of these.
    std::lock_guard handOver(m_handOverMutex);
    lock.unlock();
    const auto target = DispatchQueue::global();
    for (auto& operation : starting) {
        // Strong on purpose: a running operation keeps its queue alive.
        target->async([self = shared_from_this(), operation = std::move(operation)] {
            OperationQueue* previous = t_currentOperationQueue;
            t_currentOperationQueue = self.get();
            guardCallback(operation);
            // Restoring the earlier value rather than clearing it keeps the thread's record right
            // when such calls nest.
            t_currentOperationQueue = previous;
            self->operationFinished();
        });
    }
}

void OperationQueue::operationFinished() {
    std::unique_lock lock(m_mutex);
    --m_running;
    // Waiters wake only once nothing runs or waits; the startOperations call after this fills the
    // slot this operation freed.
    if (m_running == 0 && m_waiting.empty()) {
        m_allFinished.notify_all();
    }
    startOperations(lock);
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    assert(t_currentOperationQueue != this && "waiting for the queue from its own operation");
    std::unique_lock lock(m_mutex);
    m_allFinished.wait(lock, [this] { return m_running == 0 && m_waiting.empty(); });
}

}  // namespace platform
