/*
 * Carries a recognizer through one touch sequence. Application or View calls deliver() for each
 * phase: it adds beginning touches to m_touches, records the latest screen location, and passes
 * the phase to the subclass hooks until the recognizer is done. touchesFinished() removes touches
 * as they end; once none are left, it reports an active continuous gesture as cancelled and goes
 * back to possible. Subclasses change state only through setState(). On the first recognition it
 * asks the views for permission, fails the rival recognizers on the same touches, then runs the
 * targets. locationInView() reads the same touch list.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

GestureRecognizer::GestureRecognizer(Action action) {
    if (action) {
        m_actions.push_back(std::move(action));
    }
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::setEnabled(bool enabled) {
    m_enabled = enabled;
    // Disabling a recognizer in the middle of a gesture returns it straight to possible without
    // running its targets. touchesFinished instead reports cancelled first.
    if (!enabled && m_state != GestureRecognizerState::possible) {
        m_state = GestureRecognizerState::possible;
        m_touches.clear();
        reset();
    }
}

void GestureRecognizer::addTarget(Action action) {
    if (action) {
        m_actions.push_back(std::move(action));
    }
}

Point GestureRecognizer::locationInView(const View* view) const {
    // With no touches held, the last delivered location is used. Otherwise the centroid is used:
    // touches at (10,20) and (30,40) give (20,30) on screen.
    Point onScreen = m_lastLocationOnScreen;
    if (!m_touches.empty()) {
        Point sum;
        for (const auto& touch : m_touches) {
            sum.x += touch->locationOnScreen().x;
            sum.y += touch->locationOnScreen().y;
        }
        onScreen = { sum.x / static_cast<double>(m_touches.size()),
                     sum.y / static_cast<double>(m_touches.size()) };
    }
    // A given view wins. A null view means the window of the recognizer's view. With neither view
    // nor window attached, the screen point comes back unchanged.
    if (view != nullptr) {
        return view->transformToScreen().inverted().apply(onScreen);
    }
    if (auto own = this->view()) {
        if (auto window = own->window()) {
            return window->transformToScreen().inverted().apply(onScreen);
        }
    }
    return onScreen;
}

bool GestureRecognizer::isDone() const {
    return m_state == GestureRecognizerState::ended || m_state == GestureRecognizerState::cancelled ||
           m_state == GestureRecognizerState::failed;
}

void GestureRecognizer::setState(GestureRecognizerState state) {
    // Only a move out of possible into began or ended counts as recognizing. changed and cancelled
    // never run the checks below.
    bool recognizing = m_state == GestureRecognizerState::possible &&
                       (state == GestureRecognizerState::began || state == GestureRecognizerState::ended);
    if (recognizing) {
        // The views under the touches may refuse (a control keeps its own taps).
        auto own = view();
        for (const auto& touch : m_touches) {
            // Climbs from each touch's view through its superviews and stops after asking the
            // recognizer's own view. If that view is not an ancestor, the climb goes to the root.
            // One refusal turns the new state into failed.
            for (auto v = touch->view(); v; v = v->superview()) {
                if (!v->gestureRecognizerShouldBegin(*this)) {
                    state = GestureRecognizerState::failed;
                    break;
                }
                if (v == own) {
                    break;
                }
            }
        }
    }
    m_state = state;
    if (recognizing && state != GestureRecognizerState::failed) {
        // One gesture at a time: the others watching these touches fail.
        for (const auto& touch : m_touches) {
            for (const auto& other : touch->gestureRecognizers()) {
                // Only rivals still in possible are failed. Their state is written directly, so
                // their targets do not run.
                if (other.get() != this && other->m_state == GestureRecognizerState::possible) {
                    other->m_state = GestureRecognizerState::failed;
                }
            }
        }
    }
    if (state == GestureRecognizerState::began || state == GestureRecognizerState::changed ||
        state == GestureRecognizerState::ended || state == GestureRecognizerState::cancelled) {
        // shared_from_this requires that the recognizer is owned by a shared_ptr.
        auto self = shared_from_this();  // an action may drop the last other reference
        // Runs a copy, so an action that calls addTarget does not disturb this loop.
        auto actions = m_actions;
        for (const auto& action : actions) {
            action(*this);
        }
    }
}

void GestureRecognizer::deliver(const TouchSet& touches, const Event& event) {
    if (touches.empty()) {
        return;
    }
    // The whole set is assumed to share the first touch's phase.
    TouchPhase phase = touches.front()->phase();
    if (phase == TouchPhase::began) {
        for (const auto& touch : touches) {
            // A touch that is already held is not added twice.
            if (std::find(m_touches.begin(), m_touches.end(), touch) == m_touches.end()) {
                m_touches.push_back(touch);
            }
        }
    }
    // Recorded before the done check, so locationInView keeps following the touches after the
    // gesture is over.
    m_lastLocationOnScreen = touches.front()->locationOnScreen();
    if (isDone()) {
        return;  // finished with this sequence; it resets when its touches are gone
    }
    switch (phase) {
        case TouchPhase::began:
            touchesBegan(touches, event);
            break;
        case TouchPhase::moved:
            touchesMoved(touches, event);
            break;
        case TouchPhase::ended:
            touchesEnded(touches, event);
            break;
        case TouchPhase::cancelled:
            touchesCancelled(touches, event);
            break;
        case TouchPhase::stationary:
            break;
    }
}

void GestureRecognizer::touchesFinished(const TouchSet& touches) {
    for (const auto& touch : touches) {
        // Removes every copy of each finished touch. Touches not held are ignored.
        m_touches.erase(std::remove(m_touches.begin(), m_touches.end(), touch), m_touches.end());
    }
    if (!m_touches.empty()) {
        return;
    }
    // A continuous gesture still running when its last touch leaves is reported as cancelled, so
    // its targets run once more. Ended or failed recognizers only reset.
    if (m_state == GestureRecognizerState::began || m_state == GestureRecognizerState::changed) {
        setState(GestureRecognizerState::cancelled);
    }
    // Set after setState, because setState(cancelled) left the state at cancelled.
    m_state = GestureRecognizerState::possible;
    reset();
}

// The defaults do nothing. A subclass that never calls setState never recognizes.
void GestureRecognizer::touchesBegan(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {}
void GestureRecognizer::reset() {}

}  // namespace platform
