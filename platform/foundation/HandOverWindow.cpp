#include "platform/foundation/HandOverWindow.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long the window stays open after its last opening: a reply from a peer on this device or close
// by, and the hand-overs that follow it, come well within this.
constexpr auto kOpenFor = std::chrono::milliseconds(2);

std::atomic<std::int64_t> closesAt { 0 };

std::int64_t ticksNow() {
    return Clock::now().time_since_epoch().count();
}

}  // namespace

void HandOverWindow::open() {
    closesAt.store(ticksNow() + std::chrono::duration_cast<Clock::duration>(kOpenFor).count(),
                   std::memory_order_relaxed);
}

bool HandOverWindow::isOpen() {
    return ticksNow() < closesAt.load(std::memory_order_relaxed);
}

}  // namespace platform
