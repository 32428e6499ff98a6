/*
 * Lays the carousel out as a ScrollView strip of places, each one step (item width plus spacing)
 * wide, where place p shows item p mod count; an infinite carousel of more than one item gets 200
 * copies of its items and starts in the middle copy. Each layoutSubviews() refreshes count, item
 * size and spacing from the data source, sizes the content, then asks for a cell per visible
 * place. dequeueReusableCell() hands out the cell that showed that place, else an unclaimed one
 * from the last layout, a pooled one, or a new one from the factory; cells left unclaimed go to
 * the pool.
 */
#include "platform/ui/PagerView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/UncaughtException.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/PagerViewDataSource.h"
#include "platform/ui/PagerViewDelegate.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace platform {

namespace {

// How many times an endless carousel repeats its items; it starts in the middle.
constexpr long long infiniteLoops = 200;

}  // namespace

std::shared_ptr<PagerView> PagerView::create() {
    auto pager = std::shared_ptr<PagerView>(new PagerView);
    pager->installPanRecognizer();
    std::weak_ptr<PagerView> weak = pager;
    // The tap handler holds the carousel weakly, since the carousel keeps the recognizer in m_tap.
    pager->m_tap = TapGestureRecognizer::create([weak](GestureRecognizer& recognizer) {
        if (auto strong = weak.lock()) {
            strong->tapped(recognizer.locationInView(strong.get()));
        }
    });
    pager->m_tap->setCancelsTouchesInView(false);
    pager->addGestureRecognizer(pager->m_tap);
    return pager;
}

PagerView::PagerView() : ScrollView(Rect {}) {
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
}

PagerView::~PagerView() = default;

void PagerView::setDataSource(std::weak_ptr<PagerViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
    setNeedsLayout();
}

void PagerView::setInfinite(bool infinite) {
    // Without this early return, setting the same value would recentre the strip.
    if (infinite == m_infinite) {
        return;
    }
    m_infinite = infinite;
    // The next updateGeometry() then puts the current item in the middle copy, or on its own place
    // when finite, and the zero m_laidOutStep below makes it move the offset there.
    m_placedInMiddle = false;
    // Keep the same item in the middle on the new strip.
    m_currentPlace = m_currentIndex;
    m_laidOutStep = 0;
    setNeedsLayout();
}

// ---- Cells

void PagerView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    m_factories[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> PagerView::dequeueReusableCell(const std::string& reuseIdentifier, int) {
    assertMainThread();
    // Removing what it takes from m_previous means no cell is handed out twice in one layout.
    auto take = [&](auto predicate) -> std::shared_ptr<CollectionViewCell> {
        auto found = std::find_if(m_previous.begin(), m_previous.end(), predicate);
        if (found == m_previous.end()) {
            return nullptr;
        }
        auto cell = found->cell;
        m_previous.erase(found);
        return cell;
    };
    // The cell that showed this very place keeps showing it.
    if (auto cell = take([&](const Shown& s) {
            // m_layingOutPlace is -1 outside layoutSubviews(), so outside a layout this never
            // matches.
            return s.place == m_layingOutPlace && s.cell->reuseIdentifier() == reuseIdentifier;
        })) {
        return cell;
    }
    // Then a cell on screen that no longer shows anything, then one from the pool.
    auto cell = take([&](const Shown& s) { return s.cell->reuseIdentifier() == reuseIdentifier; });
    if (!cell) {
        auto& pool = m_pool[reuseIdentifier];
        if (!pool.empty()) {
            cell = pool.back();
            pool.pop_back();
        }
    }
    if (cell) {
        // Only a cell that may have shown another item is prepared for reuse.
        cell->prepareForReuse();
        return cell;
    }
    auto factory = m_factories.find(reuseIdentifier);
    if (factory == m_factories.end() || !factory->second) {
        throw Exception("NSInternalInconsistencyException",
                        "unable to dequeue a cell with identifier " + reuseIdentifier +
                            " - must register a nib or a class for the identifier");
    }
    cell = factory->second();
    if (!cell) {
        throw Exception("NSInternalInconsistencyException",
                        "the cell factory for identifier " + reuseIdentifier + " made no cell");
    }
    cell->setReuseIdentifier(reuseIdentifier);
    return cell;
}

void PagerView::reloadData() {
    assertMainThread();
    // Pooled cells miss the same-place match at the next layout, so each one gets
    // prepareForReuse().
    for (const auto& shown : m_shown) {
        shown.cell->removeFromSuperview();
        m_pool[shown.cell->reuseIdentifier()].push_back(shown.cell);
    }
    m_shown.clear();
    setNeedsLayout();
}

std::shared_ptr<CollectionViewCell> PagerView::cellForItemAt(int index) const {
    std::shared_ptr<CollectionViewCell> best;
    Float middle = bounds().midX();
    Float bestDistance = 0;
    for (const auto& shown : m_shown) {
        // An infinite strip can show two copies of one item; the copy whose centre is nearest the
        // middle wins.
        if (indexOfPlace(shown.place) != index) {
            continue;
        }
        Float distance = std::abs(shown.cell->center().x - middle);
        if (!best || distance < bestDistance) {
            best = shown.cell;
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<std::shared_ptr<CollectionViewCell>> PagerView::visibleCells() const {
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    for (const auto& shown : m_shown) {
        cells.push_back(shown.cell);
    }
    return cells;
}

// ---- Geometry

long long PagerView::placeCount() const {
    // A single item never repeats: 5 items make 1000 places, 1 item makes one place.
    if (m_infinite && m_count > 1) {
        return m_count * infiniteLoops;
    }
    return m_count;
}

int PagerView::indexOfPlace(long long place) const {
    if (m_count <= 0) {
        return 0;
    }
    // The double modulo keeps negative places in range: place -1 with 5 items gives ((-1 % 5) + 5)
    // % 5 = 4.
    return static_cast<int>(((place % m_count) + m_count) % m_count);
}

long long PagerView::placeAtOffset(Float x) const {
    long long count = placeCount();
    if (count <= 0 || step() <= 0) {
        return 0;
    }
    // Nearest place: with a step of 300, offset 449 gives 1 and 451 gives 2.
    return std::clamp(static_cast<long long>(std::llround(x / step())), 0LL, count - 1);
}

void PagerView::updateGeometry() {
    auto self = shared_from_this();  // the data source may let go of the carousel
    auto dataSource = this->dataSource();
    m_count = dataSource ? std::max(0, dataSource->numberOfItems(*this)) : 0;
    PagerViewLayout layout = dataSource ? dataSource->layoutFor(*this) : PagerViewLayout {};
    Size size = bounds().size;
    // An item size with no positive width or height falls back to the carousel's own size, one
    // full page per item.
    m_itemSize = layout.itemSize.width > 0 && layout.itemSize.height > 0 ? layout.itemSize : size;
    m_spacing = layout.itemSpacing;
    long long count = placeCount();
    // Equals the bounds width plus (count - 1) steps, so the last place can still be centred:
    // bounds 400, item 300, spacing 20 and 3 items give 1040, a largest offset of 640, which is
    // place 2.
    Float width =
        count > 0 ? size.width - m_itemSize.width + static_cast<Float>(count) * step() - m_spacing : 0;
    setContentSize({ std::max(0.0, width), size.height });
    if (count <= 0 || step() <= 0) {
        return;
    }
    // Done once per switch to infinite: item 2 of 5 goes to place 100 × 5 + 2 = 502.
    if (m_infinite && m_count > 1 && !m_placedInMiddle) {
        m_placedInMiddle = true;
        m_currentPlace = (infiniteLoops / 2) * m_count + m_currentIndex;
        m_laidOutStep = 0;
    }
    m_currentPlace = std::clamp(m_currentPlace, 0LL, count - 1);
    // A new item size or spacing (or a new strip) keeps the same item in the middle.
    if (step() != m_laidOutStep && !isDragging()) {
        m_laidOutStep = step();
        setContentOffset({ static_cast<Float>(m_currentPlace) * step(), 0 });
    }
}

void PagerView::layoutSubviews() {
    updateGeometry();
    // The last layout's cells move to m_previous so dequeueReusableCell() can claim them during
    // this one.
    m_previous = std::move(m_shown);
    m_shown.clear();
    auto self = shared_from_this();
    auto dataSource = this->dataSource();
    long long count = placeCount();
    if (dataSource && count > 0 && step() > 0) {
        Rect visible = bounds();
        // Place p's left edge is leading + p × step, so at offset p × step place p sits centred in
        // the bounds.
        Float leading = (visible.width() - m_itemSize.width) / 2;
        // The range is widened by an item width on the left; the check below drops places that do
        // not overlap the bounds.
        auto first =
            static_cast<long long>(std::floor((visible.minX() - leading - m_itemSize.width) / step()));
        auto last = static_cast<long long>(std::ceil((visible.maxX() - leading) / step()));
        first = std::max(0LL, first);
        last = std::min(count - 1, last);
        for (long long place = first; place <= last; ++place) {
            Float x = leading + static_cast<Float>(place) * step();
            if (x + m_itemSize.width <= visible.minX() || x >= visible.maxX()) {
                continue;
            }
            // Tells dequeueReusableCell() which place is being laid out, only for the span of this
            // call.
            m_layingOutPlace = place;
            int index = indexOfPlace(place);
            auto cell = dataSource->cellForItemAt(*this, index);
            m_layingOutPlace = -1;
            if (!cell) {
                throw Exception(
                    "NSInternalInconsistencyException",
                    "the carousel's data source returned no cell for item " + std::to_string(index));
            }
            if (cell->superview().get() != this) {
                addSubview(cell);
            }
            Point center { x + m_itemSize.width / 2, visible.height() / 2 };
            Float distance = std::min(1.0, std::abs(center.x - visible.midX()) / step());
            // Scales by distance from the middle in steps, capped at one: 1 at the middle, 0.95
            // half a step away, 0.9 from one step on.
            Float scale = 1 - (1 - neighbourScale) * distance;
            cell->setTransform(AffineTransform::scale(scale, scale));
            cell->setBounds({ 0, 0, m_itemSize.width, m_itemSize.height });
            cell->setCenter(center);
            m_shown.push_back({ place, cell });
        }
    }
    // What was shown and is not any more goes back to the pool.
    for (const auto& old : m_previous) {
        if (std::any_of(m_shown.begin(), m_shown.end(), [&](const Shown& s) { return s.cell == old.cell; })) {
            continue;
        }
        old.cell->removeFromSuperview();
        m_pool[old.cell->reuseIdentifier()].push_back(old.cell);
    }
    m_previous.clear();
}

// ---- Scrolling

void PagerView::didScroll() {
    if (m_count <= 0 || step() <= 0) {
        return;
    }
    m_currentPlace = placeAtOffset(contentOffset().x);
    int index = indexOfPlace(m_currentPlace);
    // Moving between copies of the same item in an infinite strip does not notify the delegate.
    if (index == m_currentIndex) {
        return;
    }
    int from = m_currentIndex;
    m_currentIndex = index;
    if (auto delegate = this->delegate()) {
        delegate->pagerViewDidScroll(*this, from, index);
    }
}

Point PagerView::targetContentOffsetForDragEnd(Point offset, Point dragStartOffset) const {
    long long count = placeCount();
    if (count <= 0 || step() <= 0) {
        return ScrollView::targetContentOffsetForDragEnd(offset, dragStartOffset);
    }
    Float s = step();
    auto start = static_cast<long long>(std::llround(dragStartOffset.x / s));
    auto place = static_cast<long long>(std::llround(offset.x / s));
    Float moved = offset.x - dragStartOffset.x;
    // A fifth of a page turns at least one page: with a step of 300, a drag of 70 from place 2
    // ends at 3, though offset 670 alone rounds back to 2.
    if (moved > s / 5) {
        place = std::max(place, start + 1);
    } else if (moved < -s / 5) {
        place = std::min(place, start - 1);
    }
    place = std::clamp(place, 0LL, count - 1);
    return { static_cast<Float>(place) * s, 0 };
}

void PagerView::scrollToItem(int index, bool animated) {
    assertMainThread();
    updateGeometry();
    if (m_count <= 0 || step() <= 0) {
        return;
    }
    index = std::clamp(index, 0, m_count - 1);
    long long place = index;
    if (placeCount() > m_count) {
        // The copy of the item nearest to the middle one.
        long long current = placeAtOffset(contentOffset().x);
        long long base = current - indexOfPlace(current);
        place = base + index;
        // Picks the copy within half the count of the current place: with 5 items at place 504,
        // index 0 first gives 500, four back, so it becomes 505.
        if (place - current > m_count / 2) {
            place -= m_count;
        } else if (current - place > m_count / 2) {
            place += m_count;
        }
        place = std::clamp(place, 0LL, placeCount() - 1);
    }
    setContentOffset({ static_cast<Float>(place) * step(), 0 }, animated);
}

void PagerView::tapped(Point point) {
    std::optional<int> hit;
    Float best = 0;
    for (const auto& shown : m_shown) {
        if (!shown.cell->frame().contains(point)) {
            continue;
        }
        Float distance = std::abs(shown.cell->center().x - bounds().midX());
        // Where cells overlap, the tap goes to the one nearest the middle.
        if (!hit || distance < best) {
            hit = indexOfPlace(shown.place);
            best = distance;
        }
    }
    if (!hit) {
        return;
    }
    // Keeps the carousel alive through the delegate call.
    auto self = shared_from_this();
    if (auto delegate = this->delegate()) {
        delegate->didSelectItemAt(*this, *hit);
    }
}

}  // namespace platform
