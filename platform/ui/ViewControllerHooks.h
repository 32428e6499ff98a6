#pragma once

#include <functional>
#include <optional>

#include "platform/ui/Event.h"

namespace platform {

class ViewController;

// Behaviour that a library adds to every view controller of the process, as an extension of the
// platform's view-controller class would: the base ViewController consults these hooks in its own
// canBecomeFirstResponder() and motionEnded(), so they reach every view controller whose class does
// not override those members (an override wins, and may call the base to get the hook's answer).
//
// One hook of each kind exists per process; setting one replaces the previous one, an empty function
// removes it. Set and called on the main thread.
class ViewControllerHooks {
public:
    // Answers whether the view controller can become first responder; no answer: the platform's own
    // (false).
    using CanBecomeFirstResponderHook = std::function<std::optional<bool>(ViewController&)>;
    // Handles the end of a motion; answers whether it handled it (false: the motion goes on along the
    // responder chain, as it does without a hook).
    using MotionEndedHook = std::function<bool(ViewController&, EventSubtype motion, const Event& event)>;

    static void setCanBecomeFirstResponderHook(CanBecomeFirstResponderHook hook);
    static void setMotionEndedHook(MotionEndedHook hook);

    // The hooks in place (empty when none), for the base class.
    static const CanBecomeFirstResponderHook& canBecomeFirstResponderHook();
    static const MotionEndedHook& motionEndedHook();

    ViewControllerHooks() = delete;
};

}  // namespace platform
