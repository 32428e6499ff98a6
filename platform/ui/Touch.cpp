/*
 * Creates touches and moves them through their phases, stamping each change with the main run
 * loop's clock. Locations stay in screen points and are mapped into a view's or the window's
 * coordinates only when asked, by inverting that space's screen transform.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

std::shared_ptr<Touch> Touch::create(Point locationOnScreen, int tapCount) {
    std::shared_ptr<Touch> touch(new Touch);
    touch->m_location = locationOnScreen;
    touch->m_previousLocation = locationOnScreen;
    touch->m_tapCount = tapCount;
    touch->m_timestamp = RunLoop::main().now();
    return touch;
}

void Touch::update(TouchPhase phase, Point locationOnScreen) {
    // The old location is kept so that previousLocationInView answers where the finger was before
    // this update.
    m_previousLocation = m_location;
    m_location = locationOnScreen;
    m_phase = phase;
    m_timestamp = RunLoop::main().now();
}

Point Touch::locationIn(Point screenPoint, const View* view) const {
    if (view != nullptr) {
        return view->transformToScreen().inverted().apply(screenPoint);
    }
    if (auto window = m_window.lock()) {
        return window->transformToScreen().inverted().apply(screenPoint);
    }
    return screenPoint;
}

Point Touch::locationInView(const View* view) const {
    return locationIn(m_location, view);
}

Point Touch::previousLocationInView(const View* view) const {
    return locationIn(m_previousLocation, view);
}

}  // namespace platform
