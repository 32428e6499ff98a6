#pragma once

#include <memory>

#include "platform/ui/Event.h"

namespace platform {

// The base of everything that handles events: views, view controllers, windows and the application.
//
// Touches and motions that a responder does not handle go on along the responder chain: every hook
// below passes the event to nextResponder() unless a subclass overrides it.
class Responder : public std::enable_shared_from_this<Responder> {
public:
    virtual ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    virtual std::shared_ptr<Responder> nextResponder() const;

    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    virtual void motionBegan(EventSubtype motion, const Event& event);
    virtual void motionEnded(EventSubtype motion, const Event& event);
    virtual void motionCancelled(EventSubtype motion, const Event& event);

    // First responder: the object that receives motion events first. Only one exists at a time.
    virtual bool canBecomeFirstResponder();
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // The current first responder, if any.
    static std::shared_ptr<Responder> currentFirstResponder();
    // Posted (no sender) whenever a responder becomes or stops being the first responder.
    static constexpr const char* firstResponderDidChangeNotification =
        "PlatformFirstResponderDidChangeNotification";

protected:
    Responder() = default;
};

}  // namespace platform
