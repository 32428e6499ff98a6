#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PagerViewLayout.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class CollectionViewCell;
class PagerViewDataSource;
class PagerViewDelegate;
class TapGestureRecognizer;

// A horizontal carousel of items, one page per item: the item in the middle is centred, and when
// items are narrower than the carousel its neighbours show at the sides, slightly smaller.
//
// At every layout of its items the carousel asks its data source for the number of items, for the
// layout (item size and spacing) and for the cell of each item that shows, so changes of the data
// show at the next layout even without reloadData(). A drag moves the items and, when the finger
// lifts, settles on the nearest item (a drag of more than a fifth of a page turns at least one page);
// scrollToItem() moves there from code. When the item in the middle changes the delegate hears
// pagerViewDidScroll(from, to); a tap on an item, didSelectItemAt.
//
// With isInfinite the items repeat endlessly in both directions; without it (the default) the first
// item is the left end and the last the right end, and nothing wraps.
class PagerView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

    // How much smaller than the middle item its neighbours are drawn.
    static constexpr Float neighbourScale = 0.9;

    static std::shared_ptr<PagerView> create();
    ~PagerView() override;

    std::shared_ptr<PagerViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<PagerViewDataSource> dataSource);
    std::shared_ptr<PagerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<PagerViewDelegate> delegate) { m_delegate = std::move(delegate); }

    bool isInfinite() const { return m_infinite; }
    void setInfinite(bool infinite);

    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    // A cell for an item: the one that showed the same place at the last layout, else one from the
    // pool, else a new one from the registered factory. Throws platform::Exception when nothing is
    // registered under the identifier.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier, int index);

    void reloadData();
    // Brings an item to the middle (an index outside the items is clamped).
    void scrollToItem(int index, bool animated);

    // The item in the middle (0 with no items).
    int currentIndex() const { return m_currentIndex; }
    // What the last layout found.
    int numberOfItems() const { return m_count; }
    Size itemSize() const { return m_itemSize; }
    Float itemSpacing() const { return m_spacing; }
    // The cells that show, by item index (with several copies of an item showing, the one nearest
    // the middle).
    std::shared_ptr<CollectionViewCell> cellForItemAt(int index) const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;

    void layoutSubviews() override;

protected:
    PagerView();
    Point targetContentOffsetForDragEnd(Point offset, Point dragStartOffset) const override;
    void didScroll() override;

private:
    struct Shown {
        long long place { 0 };  // the item's place along the strip (beyond the count when infinite)
        std::shared_ptr<CollectionViewCell> cell;
    };
    // Asks the data source for the count and the layout; answers whether anything is there.
    void updateGeometry();
    long long placeCount() const;
    Float step() const { return m_itemSize.width + m_spacing; }
    int indexOfPlace(long long place) const;
    long long placeAtOffset(Float x) const;
    void tapped(Point point);

    std::weak_ptr<PagerViewDataSource> m_dataSource;
    std::weak_ptr<PagerViewDelegate> m_delegate;
    std::map<std::string, CellFactory> m_factories;
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> m_pool;
    std::vector<Shown> m_shown;     // cells placed by the last layout
    std::vector<Shown> m_previous;  // during a layout: cells of the last one, not claimed yet
    long long m_layingOutPlace { -1 };
    bool m_infinite { false };
    int m_count { 0 };
    Size m_itemSize;
    Float m_spacing { 0 };
    int m_currentIndex { 0 };
    long long m_currentPlace { 0 };
    Float m_laidOutStep { 0 };
    bool m_placedInMiddle { false };
    std::shared_ptr<TapGestureRecognizer> m_tap;
};

}  // namespace platform
