#include "platform/graphics/FontSetUp.h"

#include <fontconfig/fontconfig.h>

#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::font_set_up {

namespace {

struct SetUp {
    std::once_flag started;
    std::shared_future<void> ended;  // written once, inside the once_flag's call
};

SetUp& setUp() {
    static SetUp state;
    return state;
}

}  // namespace

void startInBackground() {
    auto& state = setUp();
    std::call_once(state.started, [&state] {
        std::packaged_task<void()> task([] { FcInit(); });
        state.ended = task.get_future().share();
        try {
            // Detached: it touches only fontconfig's own state, which outlives it, and a process that
            // ends first needs nothing of it.
            std::thread(std::move(task)).detach();
        } catch (const std::system_error&) {
            // Without a thread, here and now (the task went with the thread that was refused).
            FcInit();
            std::promise<void> done;
            done.set_value();
            state.ended = done.get_future().share();
        }
    });
}

void waitUntilReady() {
    startInBackground();
    setUp().ended.wait();
}

}  // namespace platform::font_set_up
