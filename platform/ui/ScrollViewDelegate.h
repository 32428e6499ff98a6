#pragma once

namespace platform {

class ScrollView;

// What a scroll view tells its delegate; every method does nothing by default.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;

    // The content offset changed (by a drag, a settle or a call).
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // The finger lifted; `willDecelerate`: the content still moves to where it settles.
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    // The content came to rest after a drag.
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    // An animated setContentOffset finished.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}

protected:
    ScrollViewDelegate() = default;
    ScrollViewDelegate(const ScrollViewDelegate&) = default;
    ScrollViewDelegate& operator=(const ScrollViewDelegate&) = default;
};

}  // namespace platform
