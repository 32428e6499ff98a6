/*
 * Draws a spinner of spokeCount spokes whose bright head steps round with the time since it
 * started, not with a count of timer fires. startAnimating records the start time and posts a
 * one-shot main-run-loop timer for the next step boundary; the timer redraws and posts the next
 * one. stopAnimating cancels the pending timer, and so does the destructor. Because the step is
 * read from the clock, a timer that fires late still draws the right spoke.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::create(ActivityIndicatorViewStyle style) {
    auto view = std::shared_ptr<ActivityIndicatorView>(new ActivityIndicatorView(style));
    view->setHidden(true);
    return view;
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect {}), m_style(style) {
    // The frame is sized to the wheel once, here. setStyle later redraws but does not resize the
    // frame.
    Float d = wheelDiameter();
    setFrame({ 0, 0, d, d });
    setUserInteractionEnabled(false);
}

ActivityIndicatorView::~ActivityIndicatorView() {
    if (m_timer) {
        RunLoop::main().cancel(*m_timer);
    }
}

Float ActivityIndicatorView::wheelDiameter() const {
    return m_style == ActivityIndicatorViewStyle::large ? 37 : 20;
}

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style) {
    m_style = style;
    setNeedsDisplay();
}

void ActivityIndicatorView::setColor(const Color& color) {
    m_color = color;
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    m_hidesWhenStopped = hides;
    // While animating, the setting is only stored; it takes effect when the spinner stops.
    if (!m_animating) {
        setHidden(hides);
    }
}

void ActivityIndicatorView::startAnimating() {
    assertMainThread();
    // A repeated start neither resets the start time nor adds a second timer.
    if (m_animating) {
        return;
    }
    m_animating = true;
    m_startTime = RunLoop::main().now();
    setHidden(false);
    setNeedsDisplay();
    scheduleStep();
}

void ActivityIndicatorView::stopAnimating() {
    assertMainThread();
    if (!m_animating) {
        return;
    }
    m_animating = false;
    if (m_timer) {
        RunLoop::main().cancel(*m_timer);
        m_timer.reset();
    }
    if (m_hidesWhenStopped) {
        setHidden(true);
    }
    setNeedsDisplay();
}

int ActivityIndicatorView::currentStep() const {
    if (!m_animating) {
        return 0;
    }
    TimeInterval elapsed = RunLoop::main().now() - m_startTime;
    // A step falls due exactly at its time, whatever rounding the clock's subtraction adds.
    auto step = static_cast<long long>(std::floor(elapsed * spokeCount / revolution + 1e-6));
    return static_cast<int>(step % spokeCount);
}

void ActivityIndicatorView::scheduleStep() {
    // Redraws at the next step; holds the view weakly, so a spinner that goes away stops.
    TimeInterval now = RunLoop::main().now();
    TimeInterval stepLength = revolution / spokeCount;
    TimeInterval elapsed = now - m_startTime;
    // The next boundary after now: at 2.5 steps elapsed, floor gives 2 and the timer goes at 3
    // step lengths after the start. The bias keeps a timer that fires a hair early from
    // rescheduling the same boundary.
    TimeInterval next = m_startTime + (std::floor(elapsed / stepLength + 1e-6) + 1) * stepLength;
    std::weak_ptr<View> weak = sharedView();
    m_timer = RunLoop::main().postAt(next, [weak] {
        auto view = std::static_pointer_cast<ActivityIndicatorView>(weak.lock());
        // The chain ends once the view is gone or has stopped.
        if (!view || !view->m_animating) {
            return;
        }
        // Cleared because this timer has fired, so stopAnimating will not cancel a spent timer.
        view->m_timer.reset();
        view->setNeedsDisplay();
        view->scheduleStep();
    });
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    Float d = wheelDiameter();
    return { d, d };
}

void ActivityIndicatorView::draw(GraphicsContext& context, const Rect&) {
    Rect b = bounds();
    Float radius = wheelDiameter() / 2;
    // Each spoke runs from 45% of the radius outward and is one fifth of the radius thick.
    Float inner = radius * 0.45;
    Float width = radius * 0.2;
    int head = currentStep();
    context.save();
    context.setLineCap(LineCap::round);
    context.setLineWidth(width);
    for (int i = 0; i < spokeCount; ++i) {
        // The head spoke is full colour; those behind it fade.
        int behind = (head - i + spokeCount) % spokeCount;
        double alpha = m_animating ? 1.0 - 0.07 * behind : 0.35;
        // Offset by a quarter turn, so that spoke 0 points along negative y.
        double angle = 2 * std::numbers::pi * i / spokeCount - std::numbers::pi / 2;
        Float cs = std::cos(angle);
        Float sn = std::sin(angle);
        context.setStrokeColor(m_color.withAlpha(m_color.alpha * alpha));
        context.beginPath();
        context.moveTo({ b.midX() + cs * inner, b.midY() + sn * inner });
        // The outer end is pulled in by half the line width, so the round cap stays within the
        // radius.
        context.addLineTo({ b.midX() + cs * (radius - width / 2), b.midY() + sn * (radius - width / 2) });
        context.strokePath();
    }
    context.restore();
}

}  // namespace platform
