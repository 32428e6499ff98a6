#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"

namespace platform {

// A queue of work, as the platform's dispatch queues behave:
//  - main(): the main run loop. async() posts to it; asyncAfter() is a delayed call on the run loop's
//    clock, so under virtual time it waits for the test to advance the clock.
//  - global(): a process-wide pool of worker threads; its tasks run concurrently, in no set order.
//  - createSerial(label): a queue with a thread of its own that runs one task at a time, first-in
//    first-out.
// On the global and serial queues asyncAfter() waits real time.
//
// Every task a queue holds (queued or waiting for its delay) keeps the queue alive, so a serial queue
// may be dropped by its creator while work is still pending; its thread ends
// once that work has run. An exception that escapes a task is an uncaught exception of the thread that
// ran it (see UncaughtException.h).
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Task = std::function<void()>;
    enum class Kind { Main, Global, Serial };

    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global();
    static std::shared_ptr<DispatchQueue> createSerial(std::string label);

    const std::string& label() const { return m_label; }
    Kind kind() const { return m_kind; }

    // Queues `task` and returns at once. Safe from any thread.
    void async(Task task);
    // Queues `task` after `seconds` (main queue: run-loop clock; other queues: real time).
    void asyncAfter(TimeInterval seconds, Task task);
    // Runs `task` on this queue and returns when it has run. Calling it on the queue the caller is
    // running on would wait forever: a programming error, asserted (the main queue from the main
    // thread, a serial queue from its own task). The global queue runs the task on the calling thread.
    void sync(const Task& task);
    // Whether the calling code runs on this queue: for the main queue, whether this is the main thread;
    // for the others, whether the calling thread is running one of this queue's tasks.
    bool isCurrent() const;
    // Waits up to `seconds` (real time) until no task of the global queue waits or runs, and says
    // whether that happened. A test process calls it before it ends, so that work still running on
    // a global thread (and what that work releases) is over before the leak check.
    static bool waitUntilGlobalQueueIsIdle(TimeInterval seconds);

    // Made only by the factories above: only the queue can make the tag.
    class Private {
        explicit Private() = default;
        friend class DispatchQueue;
    };
    DispatchQueue(Private, Kind kind, std::string label);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

private:
    struct SerialState;

    // Wraps `task` so that it keeps this queue alive, marks the queue as current while it runs, and
    // routes an escaping exception to the uncaught-exception handler.
    Task wrap(Task task);

    Kind m_kind;
    std::string m_label;
    std::shared_ptr<SerialState> m_serial;  // serial queues only; shared with the queue's thread
};

}  // namespace platform
