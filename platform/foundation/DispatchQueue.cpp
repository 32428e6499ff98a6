#include "platform/foundation/DispatchQueue.h"

#include <pthread.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/foundation/WakeSignal.h"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The queue whose task the calling thread is running (global and serial queues).
thread_local const DispatchQueue* t_currentQueue = nullptr;

class CurrentQueueScope {
public:
    explicit CurrentQueueScope(const DispatchQueue* queue) : m_previous(t_currentQueue) {
        t_currentQueue = queue;
    }
    ~CurrentQueueScope() { t_currentQueue = m_previous; }
    CurrentQueueScope(const CurrentQueueScope&) = delete;
    CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;

private:
    const DispatchQueue* m_previous;
};

void nameThread(std::thread& thread, const std::string& name) {
    // The kernel keeps at most 15 characters.
    pthread_setname_np(thread.native_handle(), name.substr(0, 15).c_str());
}

// The global queue's threads. A thread is added whenever more tasks wait than threads are idle, up to
// a limit, so that tasks which block (waiting for a reply, or for another task) do not starve the rest.
// Threads live for the rest of the process.
class WorkerPool {
public:
    static WorkerPool& shared() {
        // Never destroyed: its threads run until the process ends.
        static auto* pool = new WorkerPool;  // NOLINT(cppcoreguidelines-owning-memory)
        return *pool;
    }

    void submit(DispatchQueue::Task task) {
        bool spawn = false;
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            if (m_tasks.size() > m_idle && m_threads < kMaxThreads) {
                ++m_threads;
                spawn = true;
            }
        }
        m_wake.notifyOne();
        if (spawn) {
            try {
                std::thread thread([this] { work(); });
                nameThread(thread, "dispatch-global");
                thread.detach();
            } catch (const std::system_error& error) {
                std::lock_guard lock(m_mutex);
                --m_threads;
                log::linef("*** Could not start a worker thread: %s", error.what());
            }
        }
    }

    bool waitUntilIdle(TimeInterval seconds) {
        std::unique_lock lock(m_mutex);
        return m_becameIdle.wait_for(lock, std::chrono::duration<TimeInterval>(std::max(0.0, seconds)),
                                     [this] { return m_tasks.empty() && m_idle == m_threads; });
    }

private:
    static constexpr std::size_t kMaxThreads = 64;

    void work() {
        for (;;) {
            // Declared in the loop: a task, and what it holds, is gone before its thread counts as idle.
            DispatchQueue::Task task;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_becameIdle.notify_all();
                m_wake.waitLocked(lock, std::nullopt, [this] { return !m_tasks.empty(); });
                --m_idle;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    // Idle threads sleep on it: a woken thread takes the lock afresh (see WakeSignal).
    WakeSignal m_wake;
    std::condition_variable m_becameIdle;
    std::deque<DispatchQueue::Task> m_tasks;
    std::size_t m_threads { 0 };
    std::size_t m_idle { 0 };
};

// Delayed work for the global and serial queues: one thread that hands each task to its queue when its
// real-time delay has passed. A waiting task keeps its queue alive.
class DelayedDispatcher {
public:
    static DelayedDispatcher& shared() {
        // Never destroyed: its thread runs until the process ends.
        static auto* dispatcher = new DelayedDispatcher;  // NOLINT(cppcoreguidelines-owning-memory)
        return *dispatcher;
    }

    void schedule(TimeInterval seconds, std::shared_ptr<DispatchQueue> queue, DispatchQueue::Task task) {
        // About thirty years at most, so that the conversion cannot overflow.
        constexpr TimeInterval kLongest = 1e9;
        auto delay = std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<TimeInterval>(std::clamp(seconds, 0.0, kLongest)));
        {
            std::lock_guard lock(m_mutex);
            // Equal due times keep the order of scheduling (a multimap inserts after equal keys).
            m_items.emplace(SteadyClock::now() + delay, Item { std::move(queue), std::move(task) });
            if (!m_started) {
                m_started = true;
                std::thread thread([this] { run(); });
                nameThread(thread, "dispatch-after");
                thread.detach();
            }
        }
        m_wake.notify_one();
    }

private:
    struct Item {
        std::shared_ptr<DispatchQueue> queue;
        DispatchQueue::Task task;
    };

    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_items.empty()) {
                m_wake.wait(lock);
                continue;
            }
            auto first = m_items.begin();
            if (first->first > SteadyClock::now()) {
                m_wake.wait_until(lock, first->first);
                continue;
            }
            Item item = std::move(first->second);
            m_items.erase(first);
            lock.unlock();
            item.queue->async(std::move(item.task));
            item = {};  // may release the queue: outside the lock
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<SteadyClock::time_point, Item> m_items;
    bool m_started { false };
};

// Runs `task` on `queue` and waits until it has run.
void runAndWait(DispatchQueue& queue, const DispatchQueue::Task& task) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    queue.async([&] {
        task();
        // Notified under the lock: the waiter may return (ending these locals) as soon as it sees `done`.
        std::lock_guard lock(mutex);
        done = true;
        finished.notify_one();
    });
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
}

}  // namespace

struct DispatchQueue::SerialState {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool closing { false };
    std::thread thread;

    // The queue's thread: runs tasks in order until the queue is gone and nothing is left.
    static void work(const std::shared_ptr<SerialState>& state) {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(state->mutex);
                state->wake.wait(lock, [&] { return state->closing || !state->tasks.empty(); });
                if (state->tasks.empty()) {
                    return;
                }
                task = std::move(state->tasks.front());
                state->tasks.pop_front();
            }
            task();
            // `task` ends here, outside the lock; it may hold the queue's last reference.
        }
    }
};

DispatchQueue::DispatchQueue(Private, Kind kind, std::string label)
    : m_kind(kind), m_label(std::move(label)) {}

DispatchQueue::~DispatchQueue() {
    if (!m_serial) {
        return;
    }
    {
        std::lock_guard lock(m_serial->mutex);
        m_serial->closing = true;
    }
    m_serial->wake.notify_all();
    // Every queued task holds the queue, so nothing is left to run. When the last task itself dropped
    // the queue, this runs on the queue's thread, which then ends by itself.
    if (m_serial->thread.get_id() == std::this_thread::get_id()) {
        m_serial->thread.detach();
    } else {
        m_serial->thread.join();
    }
}

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    // Never destroyed: other threads may still dispatch while the process exits.
    static auto* queue = new std::shared_ptr<DispatchQueue>(  // NOLINT(cppcoreguidelines-owning-memory)
        std::make_shared<DispatchQueue>(Private {}, Kind::Main, "main-queue"));
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    // Never destroyed, like the pool it stands for.
    static auto* queue = new std::shared_ptr<DispatchQueue>(  // NOLINT(cppcoreguidelines-owning-memory)
        std::make_shared<DispatchQueue>(Private {}, Kind::Global, "global-queue"));
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label) {
    auto queue = std::make_shared<DispatchQueue>(Private {}, Kind::Serial, std::move(label));
    auto state = std::make_shared<SerialState>();
    state->thread = std::thread([state] { SerialState::work(state); });
    nameThread(state->thread, queue->m_label);
    queue->m_serial = std::move(state);
    return queue;
}

DispatchQueue::Task DispatchQueue::wrap(Task task) {
    // Strong on purpose: a queued task keeps its queue alive until it has run.
    return [self = shared_from_this(), task = std::move(task)] {
        CurrentQueueScope scope(self.get());
        guardCallback(task);
    };
}

void DispatchQueue::async(Task task) {
    switch (m_kind) {
        case Kind::Main:
            RunLoop::main().post(std::move(task));
            break;
        case Kind::Global:
            WorkerPool::shared().submit(wrap(std::move(task)));
            break;
        case Kind::Serial: {
            Task wrapped = wrap(std::move(task));
            {
                std::lock_guard lock(m_serial->mutex);
                m_serial->tasks.push_back(std::move(wrapped));
            }
            m_serial->wake.notify_one();
            break;
        }
    }
}

void DispatchQueue::asyncAfter(TimeInterval seconds, Task task) {
    if (m_kind == Kind::Main) {
        RunLoop::main().postDelayed(seconds, std::move(task));
        return;
    }
    DelayedDispatcher::shared().schedule(seconds, shared_from_this(), std::move(task));
}

void DispatchQueue::sync(const Task& task) {
    switch (m_kind) {
        case Kind::Main:
            assert(!RunLoop::main().isCurrentThreadMain() && "sync on the main queue from the main thread");
            if (RunLoop::main().isCurrentThreadMain()) {
                // Release builds: running it here is what waiting would have come to, minus the hang.
                guardCallback(task);
                return;
            }
            runAndWait(*this, task);
            break;
        case Kind::Global: {
            CurrentQueueScope scope(this);
            guardCallback(task);
            break;
        }
        case Kind::Serial:
            assert(!isCurrent() && "sync on a serial queue from its own task");
            if (isCurrent()) {
                guardCallback(task);
                return;
            }
            runAndWait(*this, task);
            break;
    }
}

bool DispatchQueue::isCurrent() const {
    if (m_kind == Kind::Main) {
        return RunLoop::main().isCurrentThreadMain();
    }
    return t_currentQueue == this;
}

bool DispatchQueue::waitUntilGlobalQueueIsIdle(TimeInterval seconds) {
    return WorkerPool::shared().waitUntilIdle(seconds);
}

}  // namespace platform
