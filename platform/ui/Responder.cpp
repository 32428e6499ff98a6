/*
 * Routes touch and motion events along a responder chain and tracks one process-wide first
 * responder. Each event hook forwards to nextResponder(), which is null in the base, so an
 * unhandled event stops at the first responder that has no successor. The first responder lives in
 * a static weak pointer: the slot never keeps its object alive, and it reads as empty once that
 * object is destroyed. becomeFirstResponder asks the current holder to resign before it takes the
 * slot, and every change of holder posts firstResponderDidChangeNotification.
 */
#include "platform/ui/Responder.h"

#include "platform/foundation/NotificationCenter.h"

namespace platform {

namespace {

// Weak so the slot does not own the responder; lock() yields null after the responder is
// destroyed.
std::weak_ptr<Responder>& firstResponderSlot() {
    static std::weak_ptr<Responder> slot;
    return slot;
}

}  // namespace

Responder::~Responder() = default;

std::shared_ptr<Responder> Responder::nextResponder() const {
    return nullptr;
}

// A subclass that overrides a hook and still wants the chain to see the event must call the base
// or forward it itself.
void Responder::touchesBegan(const TouchSet& touches, const Event& event) {
    if (auto next = nextResponder()) {
        next->touchesBegan(touches, event);
    }
}

void Responder::touchesMoved(const TouchSet& touches, const Event& event) {
    if (auto next = nextResponder()) {
        next->touchesMoved(touches, event);
    }
}

void Responder::touchesEnded(const TouchSet& touches, const Event& event) {
    if (auto next = nextResponder()) {
        next->touchesEnded(touches, event);
    }
}

void Responder::touchesCancelled(const TouchSet& touches, const Event& event) {
    if (auto next = nextResponder()) {
        next->touchesCancelled(touches, event);
    }
}

void Responder::motionBegan(EventSubtype motion, const Event& event) {
    if (auto next = nextResponder()) {
        next->motionBegan(motion, event);
    }
}

void Responder::motionEnded(EventSubtype motion, const Event& event) {
    if (auto next = nextResponder()) {
        next->motionEnded(motion, event);
    }
}

void Responder::motionCancelled(EventSubtype motion, const Event& event) {
    if (auto next = nextResponder()) {
        next->motionCancelled(motion, event);
    }
}

bool Responder::canBecomeFirstResponder() {
    return false;
}

bool Responder::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    if (!canBecomeFirstResponder()) {
        return false;
    }
    // If the current holder refuses to resign, this call fails and the slot keeps its holder.
    if (auto current = firstResponderSlot().lock()) {
        if (!current->resignFirstResponder()) {
            return false;
        }
    }
    // weak_from_this() is empty when the object is not owned by a shared_ptr, so in that case the
    // slot would read as empty afterwards.
    firstResponderSlot() = weak_from_this();
    NotificationCenter::defaultCenter().post(firstResponderDidChangeNotification);
    return true;
}

bool Responder::canResignFirstResponder() {
    return true;
}

bool Responder::resignFirstResponder() {
    if (!canResignFirstResponder()) {
        return false;
    }
    // Resigning when not the first responder still succeeds, but posts nothing.
    if (isFirstResponder()) {
        firstResponderSlot().reset();
        NotificationCenter::defaultCenter().post(firstResponderDidChangeNotification);
    }
    return true;
}

bool Responder::isFirstResponder() const {
    auto current = firstResponderSlot().lock();
    return current && current.get() == this;
}

std::shared_ptr<Responder> Responder::currentFirstResponder() {
    return firstResponderSlot().lock();
}

}  // namespace platform
