#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/RunLoop.h"

namespace platform {

// One view-controller transition at a time: its animation and the step that finishes it (the
// appearance calls, the hierarchy changes, the completions). The finish runs exactly once: when the
// animation ends on the main run loop's clock, at once for a transition that is not animated, or
// early through finishNow() when another transition must start while this one still runs.
class PendingTransition {
public:
    PendingTransition();

    // Runs `animations` inside a view animation of `duration` seconds (or at once, without
    // animation), then `finish`. A transition still running is finished first.
    void start(bool animated,
               TimeInterval duration,
               const std::function<void()>& animations,
               std::function<void()> finish);
    // Finishes the running transition now, if there is one.
    void finishNow();
    bool isRunning() const;

private:
    struct State {
        std::function<void()> finish;
        std::uint64_t generation { 0 };
    };
    // Shared with the animation's completion, which may come after the owner is gone.
    std::shared_ptr<State> m_state;
};

}  // namespace platform
