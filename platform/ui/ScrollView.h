#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform {

class GestureRecognizer;
class ScrollViewDelegate;

// A view whose content (its subviews) is larger than itself and moves under a finger: the content
// offset is the bounds' origin. It clips to its bounds.
//
// A drag is recognized once the finger moves further than dragSlop along an axis the view can
// scroll; from then on the touch belongs to the scroll view, and a control under the finger is sent
// touchesCancelled (so a drag that starts on a button does not press it). When the finger lifts, the
// content settles: inside the scrollable range, on a page boundary when paging (a drag of more than
// a fifth of a page turns the page), in a short animation; the new offset is set at once.
class ScrollView : public View {
public:
    static constexpr Float dragSlop = 10;
    static constexpr TimeInterval settleDuration = 0.25;
    static constexpr TimeInterval scrollAnimationDuration = 0.3;

    static std::shared_ptr<ScrollView> create(const Rect& frame = {});
    ~ScrollView() override;

    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size);
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets& inset);

    // The range the offset settles in: from (-inset.left, -inset.top) to where the content's far edge
    // (plus its inset) meets the view's far edge, never below the start.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool on) { m_alwaysBounceVertical = on; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool on) { m_alwaysBounceHorizontal = on; }
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool on) { m_pagingEnabled = on; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalIndicator; }
    void setShowsHorizontalScrollIndicator(bool on) { m_showsHorizontalIndicator = on; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalIndicator; }
    void setShowsVerticalScrollIndicator(bool on) { m_showsVerticalIndicator = on; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_scrollDelegate.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_scrollDelegate = std::move(delegate); }

    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    // The recognizer that drags the content.
    std::shared_ptr<GestureRecognizer> panGestureRecognizer() const;

protected:
    explicit ScrollView(const Rect& frame);
    // Installs the drag recognizer; create() calls it (subclasses' factories too).
    void installPanRecognizer();

    // Hook: where the content settles when a drag from `dragStartOffset` ends at `offset`.
    virtual Point targetContentOffsetForDragEnd(Point offset, Point dragStartOffset) const;
    // Hook: the content offset changed (after the delegate heard of it). The default does nothing;
    // the view is already marked for layout.
    virtual void didScroll();

private:
    friend class ScrollPanRecognizer;
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    void applyOffset(Point offset);
    void dragBegan(Point onScreen);
    void dragMoved(Point onScreen);
    void dragEnded();
    void settle(Point target);

    Size m_contentSize;
    EdgeInsets m_contentInset;
    bool m_scrollEnabled { true };
    bool m_bounces { true };
    bool m_alwaysBounceVertical { false };
    bool m_alwaysBounceHorizontal { false };
    bool m_pagingEnabled { false };
    bool m_showsHorizontalIndicator { true };
    bool m_showsVerticalIndicator { true };
    bool m_dragging { false };
    bool m_decelerating { false };
    Point m_dragStartOffset;
    Point m_dragStartOnScreen;
    std::weak_ptr<ScrollViewDelegate> m_scrollDelegate;
    std::shared_ptr<GestureRecognizer> m_pan;
};

}  // namespace platform
