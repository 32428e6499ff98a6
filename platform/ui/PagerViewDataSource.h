#pragma once

#include <memory>

#include "platform/ui/PagerViewLayout.h"

namespace platform {

class CollectionViewCell;
class PagerView;

// What the carousel asks, at every layout of its items: how many there are, how they are laid out,
// and the cell of each item that shows.
class PagerViewDataSource {
public:
    virtual ~PagerViewDataSource() = default;

    virtual int numberOfItems(PagerView& pagerView) = 0;
    // The cell for an item (usually dequeued from the carousel).
    virtual std::shared_ptr<CollectionViewCell> cellForItemAt(PagerView& pagerView, int index) = 0;
    // The default lays items out at the carousel's size, without gaps.
    virtual PagerViewLayout layoutFor(PagerView&) { return {}; }

protected:
    PagerViewDataSource() = default;
    PagerViewDataSource(const PagerViewDataSource&) = default;
    PagerViewDataSource& operator=(const PagerViewDataSource&) = default;
};

}  // namespace platform
