/*
 * Scrolls a view's content by moving its bounds' origin under a one-finger drag. A private
 * recognizer watches the touches; once the finger passes dragSlop along a scrollable axis, it
 * calls dragBegan, then dragMoved for each move, and dragEnded on a lift or a cancel. dragMoved
 * maps the finger's travel to an offset and halves any overshoot past the range when bouncing.
 * dragEnded picks the settle target through targetContentOffsetForDragEnd and animates to it.
 * Every offset change goes through applyOffset, which marks layout and then tells the delegate and
 * didScroll.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/Touch.h"

namespace platform {

// Recognizes a drag of one finger along an axis its scroll view can scroll, once it has moved
// further than the slop; then reports every move and the lift to the scroll view.
class ScrollPanRecognizer : public GestureRecognizer {
public:
    // The recognizer holds the scroll view only weakly, so it does not keep alive the view that
    // owns it through m_pan.
    static std::shared_ptr<ScrollPanRecognizer> create(const std::shared_ptr<ScrollView>& scrollView) {
        auto recognizer = std::shared_ptr<ScrollPanRecognizer>(new ScrollPanRecognizer);
        recognizer->m_scrollView = scrollView;
        return recognizer;
    }

protected:
    void touchesBegan(const TouchSet& touches, const Event&) override {
        if (this->touches().size() > 1) {
            return;  // the first finger drags; others are ignored
        }
        // The drag is measured from where the first finger went down, not from where it crossed
        // the slop.
        m_start = touches.front()->locationOnScreen();
    }

    void touchesMoved(const TouchSet& touches, const Event&) override {
        auto scrollView = m_scrollView.lock();
        // Once the scroll view is gone, the gesture fails.
        if (!scrollView) {
            setState(GestureRecognizerState::failed);
            return;
        }
        Point p = touches.front()->locationOnScreen();
        // Until the drag is recognized, movement is only compared with the slop; e.g. with only
        // vertical scrolling, a 15-point sideways move with a 4-point vertical move stays
        // possible.
        if (state() == GestureRecognizerState::possible) {
            Float dx = std::abs(p.x - m_start.x);
            Float dy = std::abs(p.y - m_start.y);
            bool horizontal = scrollView->canScrollHorizontally() && dx > ScrollView::dragSlop;
            bool vertical = scrollView->canScrollVertically() && dy > ScrollView::dragSlop;
            if (!horizontal && !vertical) {
                return;
            }
            // The drag starts at m_start, and the dragMoved right after it catches the content up
            // with the finger, so the distance covered within the slop is not lost.
            scrollView->dragBegan(m_start);
            setState(GestureRecognizerState::began);
            scrollView->dragMoved(p);
            return;
        }
        if (state() == GestureRecognizerState::began || state() == GestureRecognizerState::changed) {
            scrollView->dragMoved(p);
            setState(GestureRecognizerState::changed);
        }
    }

    void touchesEnded(const TouchSet&, const Event&) override {
        if (state() == GestureRecognizerState::began || state() == GestureRecognizerState::changed) {
            if (auto scrollView = m_scrollView.lock()) {
                scrollView->dragEnded();
            }
            setState(GestureRecognizerState::ended);
            return;
        }
        // A lift before the drag was recognized fails the gesture, and the scroll view hears
        // nothing of it.
        setState(GestureRecognizerState::failed);
    }

    void touchesCancelled(const TouchSet&, const Event&) override {
        if (state() == GestureRecognizerState::began || state() == GestureRecognizerState::changed) {
            if (auto scrollView = m_scrollView.lock()) {
                scrollView->dragEnded();
            }
            setState(GestureRecognizerState::cancelled);
            return;
        }
        setState(GestureRecognizerState::failed);
    }

    // Clears the start point so the next gesture measures from its own touch.
    void reset() override { m_start = {}; }

private:
    ScrollPanRecognizer() : GestureRecognizer({}) {}

    std::weak_ptr<ScrollView> m_scrollView;
    Point m_start;
};

std::shared_ptr<ScrollView> ScrollView::create(const Rect& frame) {
    auto view = std::shared_ptr<ScrollView>(new ScrollView(frame));
    // Installing needs shared_from_this, which works only once a shared_ptr owns the view, so it
    // cannot happen in the constructor.
    view->installPanRecognizer();
    return view;
}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
}

ScrollView::~ScrollView() = default;

void ScrollView::installPanRecognizer() {
    // A second call, e.g. from a subclass factory, keeps the first recognizer.
    if (m_pan) {
        return;
    }
    m_pan = ScrollPanRecognizer::create(std::static_pointer_cast<ScrollView>(shared_from_this()));
    // The recognizer starts disabled if scrolling was already turned off.
    m_pan->setEnabled(m_scrollEnabled);
    addGestureRecognizer(m_pan);
}

std::shared_ptr<GestureRecognizer> ScrollView::panGestureRecognizer() const {
    return m_pan;
}

// ---- Offset and size

Point ScrollView::minimumContentOffset() const {
    // Insets move the start of the range; e.g. a top inset of 20 lets the offset reach y = -20.
    return { -m_contentInset.left, -m_contentInset.top };
}

Point ScrollView::maximumContentOffset() const {
    Size size = bounds().size;
    Point min = minimumContentOffset();
    // E.g. content height 1000, bottom inset 0, view height 400: the maximum y is 600; with
    // content height 300, 300 - 400 = -100 is raised to the minimum y.
    return { std::max(min.x, m_contentSize.width + m_contentInset.right - size.width),
             std::max(min.y, m_contentSize.height + m_contentInset.bottom - size.height) };
}

void ScrollView::setContentSize(Size size) {
    assertMainThread();
    if (size == m_contentSize) {
        return;
    }
    m_contentSize = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
    m_contentInset = inset;
    setNeedsLayout();
}

void ScrollView::setScrollEnabled(bool enabled) {
    m_scrollEnabled = enabled;
    if (m_pan) {
        m_pan->setEnabled(enabled);
    }
}

bool ScrollView::canScrollHorizontally() const {
    if (!m_scrollEnabled) {
        return false;
    }
    // alwaysBounce lets an axis drag even when the content fits, e.g. 300 points of content in a
    // 400-point view.
    return m_alwaysBounceHorizontal ||
           m_contentSize.width + m_contentInset.left + m_contentInset.right > bounds().width();
}

bool ScrollView::canScrollVertically() const {
    if (!m_scrollEnabled) {
        return false;
    }
    return m_alwaysBounceVertical ||
           m_contentSize.height + m_contentInset.top + m_contentInset.bottom > bounds().height();
}

void ScrollView::applyOffset(Point offset) {
    Rect b = bounds();
    // An unchanged origin returns before the delegate or didScroll hear of anything.
    if (b.origin == offset) {
        return;
    }
    setBounds({ offset, b.size });
    setNeedsLayout();
    // Keeps this alive until didScroll has run.
    auto self = shared_from_this();  // the delegate may let go of the view
    if (auto delegate = this->delegate()) {
        delegate->scrollViewDidScroll(*this);
    }
    didScroll();
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    assertMainThread();
    if (!animated) {
        applyOffset(offset);
        return;
    }
    // The completion holds the view weakly, so a pending animation does not keep it alive, and it
    // does nothing if the view is gone.
    std::weak_ptr<View> weak = sharedView();
    View::animate(
        scrollAnimationDuration, 0, ViewAnimationOptions::allowUserInteraction, [&] { applyOffset(offset); },
        [weak](bool) {
            auto view = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!view) {
                return;
            }
            if (auto delegate = view->delegate()) {
                delegate->scrollViewDidEndScrollingAnimation(*view);
            }
        });
}

void ScrollView::didScroll() {}

// ---- Dragging

void ScrollView::dragBegan(Point onScreen) {
    m_dragging = true;
    m_decelerating = false;  // a drag stops a settle under way
    m_dragStartOffset = contentOffset();
    m_dragStartOnScreen = onScreen;
    if (auto delegate = this->delegate()) {
        delegate->scrollViewWillBeginDragging(*this);
    }
}

void ScrollView::dragMoved(Point onScreen) {
    Point min = minimumContentOffset();
    Point max = maximumContentOffset();
    // The offset on one axis is the start offset minus the finger's travel, so the content follows
    // the finger. Past the range, bouncing keeps half of the overshoot; e.g. lo 0, start 0, finger
    // down 60: wanted is -60, shown as -30, or as 0 without bouncing.
    auto follow = [&](Float start, Float moved, Float lo, Float hi, bool allowed) {
        if (!allowed) {
            // An axis that cannot scroll keeps its start offset.
            return start;
        }
        Float wanted = start - moved;
        if (wanted < lo) {
            return m_bounces ? lo - (lo - wanted) / 2 : lo;
        }
        if (wanted > hi) {
            return m_bounces ? hi + (wanted - hi) / 2 : hi;
        }
        return wanted;
    };
    Point offset { follow(m_dragStartOffset.x, onScreen.x - m_dragStartOnScreen.x, min.x, max.x,
                          canScrollHorizontally()),
                   follow(m_dragStartOffset.y, onScreen.y - m_dragStartOnScreen.y, min.y, max.y,
                          canScrollVertically()) };
    applyOffset(offset);
}

void ScrollView::dragEnded() {
    m_dragging = false;
    Point offset = contentOffset();
    Point target = targetContentOffsetForDragEnd(offset, m_dragStartOffset);
    // moves is true when the drag ended out of range or, with paging, off a page boundary; the
    // delegate receives it as willDecelerate.
    bool moves = target != offset;
    // Keeps the view alive across the delegate call and the settle.
    auto self = shared_from_this();
    if (auto delegate = this->delegate()) {
        delegate->scrollViewDidEndDragging(*this, moves);
    }
    if (moves) {
        settle(target);
    }
}

void ScrollView::settle(Point target) {
    // Set before the animation; a new drag clears it, so the completion of an interrupted settle
    // does not report the end of deceleration.
    m_decelerating = true;
    std::weak_ptr<View> weak = sharedView();
    View::animate(
        settleDuration, 0, ViewAnimationOptions::allowUserInteraction | ViewAnimationOptions::curveEaseOut,
        [&] { applyOffset(target); },
        [weak](bool) {
            auto view = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!view || !view->m_decelerating) {
                return;
            }
            view->m_decelerating = false;
            if (auto delegate = view->delegate()) {
                delegate->scrollViewDidEndDecelerating(*view);
            }
        });
}

Point ScrollView::targetContentOffsetForDragEnd(Point offset, Point dragStartOffset) const {
    Point min = minimumContentOffset();
    Point max = maximumContentOffset();
    Point target { std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y) };
    // Without paging, the target is only the offset clamped to the range.
    if (!m_pagingEnabled) {
        return target;
    }
    Size page = bounds().size;
    auto paged = [](Float current, Float start, Float pageLength, Float lo, Float hi) {
        // A zero or negative page length has no pages, so the offset is just clamped.
        if (pageLength <= 0) {
            return std::clamp(current, lo, hi);
        }
        // Pages count from the start offset rounded to the nearest page, and more than a fifth of
        // a page of travel turns exactly one page. E.g. page 400, start 0, end at 90: 90 > 80
        // gives target 400, clamped to the range; an end at 70 stays on page 0.
        Float startPage = std::round(start / pageLength);
        Float moved = current - start;
        if (moved > pageLength / 5) {
            startPage += 1;
        } else if (moved < -pageLength / 5) {
            startPage -= 1;
        }
        return std::clamp(startPage * pageLength, lo, hi);
    };
    return { paged(offset.x, dragStartOffset.x, page.width, min.x, max.x),
             paged(offset.y, dragStartOffset.y, page.height, min.y, max.y) };
}

}  // namespace platform
