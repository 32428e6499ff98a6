#pragma once

namespace platform {

class PagerView;

// What the carousel tells its delegate; every method does nothing by default.
class PagerViewDelegate {
public:
    virtual ~PagerViewDelegate() = default;

    // The item in the middle changed from one index to another.
    virtual void pagerViewDidScroll(PagerView&, int /*fromIndex*/, int /*toIndex*/) {}
    // An item was tapped.
    virtual void didSelectItemAt(PagerView&, int /*index*/) {}

protected:
    PagerViewDelegate() = default;
    PagerViewDelegate(const PagerViewDelegate&) = default;
    PagerViewDelegate& operator=(const PagerViewDelegate&) = default;
};

}  // namespace platform
