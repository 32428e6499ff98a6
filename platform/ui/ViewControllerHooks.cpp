/*
 * Keeps one process-wide hook of each kind in a function-local static: the setters replace it on
 * the main thread, and the getters hand it to the base view-controller class by reference.
 */
#include "platform/ui/ViewControllerHooks.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

// The static is built on first use, so a slot is constructed even when a setter or getter runs
// during static initialization.
ViewControllerHooks::CanBecomeFirstResponderHook& canBecomeSlot() {
    static ViewControllerHooks::CanBecomeFirstResponderHook hook;
    return hook;
}

ViewControllerHooks::MotionEndedHook& motionEndedSlot() {
    static ViewControllerHooks::MotionEndedHook hook;
    return hook;
}

}  // namespace

void ViewControllerHooks::setCanBecomeFirstResponderHook(CanBecomeFirstResponderHook hook) {
    assertMainThread();
    // Any earlier hook is discarded; an empty function leaves the slot empty, and the getter
    // returns it that way.
    canBecomeSlot() = std::move(hook);
}

void ViewControllerHooks::setMotionEndedHook(MotionEndedHook hook) {
    assertMainThread();
    motionEndedSlot() = std::move(hook);
}

const ViewControllerHooks::CanBecomeFirstResponderHook& ViewControllerHooks::canBecomeFirstResponderHook() {
    return canBecomeSlot();
}

const ViewControllerHooks::MotionEndedHook& ViewControllerHooks::motionEndedHook() {
    return motionEndedSlot();
}

}  // namespace platform
