#include "platform/foundation/LaunchQuiet.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::launch_quiet {

namespace {

struct State {
    std::mutex mutex;
    std::condition_variable over;
    std::chrono::steady_clock::time_point deadline;
    std::thread::id launcher;
    // Read without the lock by end(), which the main run loop calls before each sleep.
    std::atomic<bool> underWay { false };
};

State& state() {
    // Never destroyed: a session's thread may still ask while the process ends.
    static auto* s = new State;  // NOLINT(cppcoreguidelines-owning-memory)
    return *s;
}

}  // namespace

void begin(std::chrono::milliseconds longest) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.deadline = std::chrono::steady_clock::now() + longest;
    s.launcher = std::this_thread::get_id();
    s.underWay = true;
}

void end() {
    auto& s = state();
    if (!s.underWay.load(std::memory_order_relaxed)) {
        return;
    }
    {
        std::lock_guard lock(s.mutex);
        s.underWay = false;
    }
    s.over.notify_all();
}

void waitUntilOver() {
    auto& s = state();
    std::unique_lock lock(s.mutex);
    if (s.launcher == std::this_thread::get_id()) {
        return;
    }
    s.over.wait_until(lock, s.deadline, [&s] { return !s.underWay.load(); });
}

}  // namespace platform::launch_quiet
