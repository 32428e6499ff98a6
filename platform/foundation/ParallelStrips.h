#pragma once

// Internal to the platform: one piece of work split over the processors the process may use.

#include <functional>

namespace platform::parallel_strips {

// The processors this process may run on, as far as the system says (at least one).
int usableProcessors();

// Runs `work(i)` for every i in [0, count): the first on the calling thread, the others on threads of
// their own, all ended before it returns; a piece whose thread the system refuses runs on the calling
// thread. The pieces must not touch the same memory.
void run(int count, const std::function<void(int)>& work);

}  // namespace platform::parallel_strips
