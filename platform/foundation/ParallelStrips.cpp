/*
 * Splits work over threads: usableProcessors reads the calling thread's affinity mask, and run
 * starts one jthread per extra piece and runs piece 0 itself.
 */
#include "platform/foundation/ParallelStrips.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::parallel_strips {

int usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

void run(int count, const std::function<void(int)>& work) {
    // The jthreads join when `helpers` is destroyed at return, which keeps the captured `work`
    // reference valid; a count of 0 or less runs nothing.
    std::vector<std::jthread> helpers;
    for (int i = 1; i < count; ++i) {
        try {
            helpers.emplace_back([&work, i] { work(i); });
        } catch (const std::system_error&) {
            work(i);
        }
    }
    if (count > 0) {
        work(0);
    }
}

}  // namespace platform::parallel_strips
