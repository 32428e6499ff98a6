/*
 * Recognizes a tap. touchesBegan records the screen point where the single touch started, and any
 * move further than allowableMovement from it fails the gesture. touchesEnded succeeds only if the
 * lifting touches are still near the start and inside the recognizer's view. A cancel fails the
 * gesture, and reset clears the start point between gestures.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::create(Action action) {
    return std::shared_ptr<TapGestureRecognizer>(new TapGestureRecognizer(std::move(action)));
}

TapGestureRecognizer::TapGestureRecognizer(Action action) : GestureRecognizer(std::move(action)) {}

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    // This counts every touch the recognizer tracks, not only the new ones, so a second finger
    // landing later also fails the tap.
    if (this->touches().size() > 1) {
        setState(GestureRecognizerState::failed);  // a tap is one finger
        return;
    }
    m_start = touches.front()->locationOnScreen();
}

bool TapGestureRecognizer::movedTooFar(const TouchSet& touches) const {
    for (const auto& touch : touches) {
        Point p = touch->locationOnScreen();
        // Straight-line distance on screen: a move of (6, 8) is exactly 10 and still counts as a
        // tap, while (6, 9) fails.
        if (std::hypot(p.x - m_start.x, p.y - m_start.y) > allowableMovement) {
            return true;
        }
    }
    return false;
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    if (movedTooFar(touches)) {
        setState(GestureRecognizerState::failed);
    }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    auto own = view();
    if (!own || movedTooFar(touches)) {
        setState(GestureRecognizerState::failed);
        return;
    }
    for (const auto& touch : touches) {
        // Each lifting point is converted into the view's own coordinates before it is tested.
        if (!own->pointInside(touch->locationInView(own), nullptr)) {
            setState(GestureRecognizerState::failed);
            return;
        }
    }
    setState(GestureRecognizerState::ended);
}

void TapGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    setState(GestureRecognizerState::failed);
}

void TapGestureRecognizer::reset() {
    m_start = {};
}

}  // namespace platform
