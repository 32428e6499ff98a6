/*
 * Runs a transition's animation, then its finish step exactly once, even when a later start() or
 * finishNow() cuts the animation short. The shared State holds the pending finish and a generation
 * counter. Each start and each early finish bumps the counter, so a completion that captured an
 * older generation returns without acting.
 */
#include "platform/ui/PendingTransition.h"

#include "platform/ui/View.h"

namespace platform {

PendingTransition::PendingTransition() : m_state(std::make_shared<State>()) {}

void PendingTransition::start(bool animated,
                              TimeInterval duration,
                              const std::function<void()>& animations,
                              std::function<void()> finish) {
    finishNow();
    std::uint64_t generation = ++m_state->generation;
    m_state->finish = std::move(finish);
    if (!animated) {
        if (animations) {
            animations();
        }
        finishNow();
        return;
    }
    // The completion holds the state (not the owner): the finish step keeps alive what it needs.
    View::animate(duration, animations, [state = m_state, generation](bool) {
        if (state->generation != generation || !state->finish) {
            return;  // finished early
        }
        auto finish = std::move(state->finish);
        state->finish = nullptr;
        finish();
    });
}

void PendingTransition::finishNow() {
    if (!m_state->finish) {
        return;
    }
    ++m_state->generation;
    // The finish is cleared before it is called, so a finish that starts another transition sees
    // none running.
    auto finish = std::move(m_state->finish);
    m_state->finish = nullptr;
    finish();
}

bool PendingTransition::isRunning() const {
    return static_cast<bool>(m_state->finish);
}

}  // namespace platform
