/*
 * Tests PagerView, a horizontal carousel that snaps to items. Styles is both data source and
 * delegate: it counts each question and records scrolls and selections. Carousel puts a 400 by 500
 * pager, at y 100, in a 400 by 600 window, registers a "Card" cell factory that counts the cells
 * it makes, and lays the pager out once. Item size comes from layoutFor: 0.6 × 400 by 0.6 × 500
 * gives 240 by 300, 15 apart, so neighbouring items are 255 apart in content offset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/UncaughtException.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/PagerView.h"
#include "platform/ui/PagerViewDataSource.h"
#include "platform/ui/PagerViewDelegate.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::CollectionViewCell;
using platform::PagerView;

namespace {

// Eight styles laid out as the style picker does: 0.6 of the width by 0.6 of the height, 15 apart.
struct Styles : platform::PagerViewDataSource, platform::PagerViewDelegate {
    // Tests may change this without calling reloadData; the next layout asks again.
    int count { 8 };
    int countAsked { 0 };
    int layoutAsked { 0 };
    std::vector<int> cellsAsked;
    std::vector<std::pair<int, int>> scrolls;
    std::vector<int> selected;

    int numberOfItems(PagerView&) override {
        ++countAsked;
        return count;
    }
    std::shared_ptr<CollectionViewCell> cellForItemAt(PagerView& pager, int index) override {
        cellsAsked.push_back(index);
        auto cell = pager.dequeueReusableCell("Card", index);
        // The tag records which index a cell was last handed out for.
        cell->setTag(index);
        return cell;
    }
    platform::PagerViewLayout layoutFor(PagerView& pager) override {
        ++layoutAsked;
        platform::Rect f = pager.frame();
        // With the 400 by 500 frame, this gives item size {240, 300} and spacing 15.
        return { { f.width() * 0.6, f.height() * 0.6 }, 15 };
    }
    void pagerViewDidScroll(PagerView&, int from, int to) override { scrolls.emplace_back(from, to); }
    void didSelectItemAt(PagerView&, int index) override { selected.push_back(index); }
};

struct Carousel {
    std::shared_ptr<platform::Window> window = platform::Window::create({ 0, 0, 400, 600 });
    std::shared_ptr<PagerView> pager = PagerView::create();
    std::shared_ptr<Styles> styles = std::make_shared<Styles>();
    int made { 0 };

    Carousel() {
        pager->setDataSource(styles);
        pager->setDelegate(styles);
        // The factory captures this, so a Carousel must stay where it was built.
        pager->registerCell("Card", [this] {
            ++made;
            return CollectionViewCell::create();
        });
        // The pager spans y 100 to 600 in the window, so the test touches at y 350 land at its
        // vertical middle.
        pager->setFrame({ 0, 100, 400, 500 });
        window->addSubview(pager);
        window->makeKeyAndVisible();
        pager->reloadData();
        pager->layoutIfNeeded();
    }
    // Step from one item to the next: 0.6 * 400 + 15.
    static constexpr platform::Float step = 255;
};

}  // namespace

TEST(PagerView, AsksItsDataSourceAtEveryLayout) {
    Carousel c;
    EXPECT_EQ(c.pager->itemSize(), (platform::Size { 240, 300 }));
    EXPECT_DOUBLE_EQ(c.pager->itemSpacing(), 15);
    EXPECT_EQ(c.pager->numberOfItems(), 8);
    int counts = c.styles->countAsked;
    int layouts = c.styles->layoutAsked;
    std::size_t cells = c.styles->cellsAsked.size();

    c.styles->count = 3;  // no reloadData: the next layout sees it
    c.pager->setNeedsLayout();
    c.pager->layoutIfNeeded();
    // Every count grew, which shows that layout asks the data source again rather than keeping the
    // values from reloadData.
    EXPECT_GT(c.styles->countAsked, counts);
    EXPECT_GT(c.styles->layoutAsked, layouts);
    EXPECT_GT(c.styles->cellsAsked.size(), cells);
    EXPECT_EQ(c.pager->numberOfItems(), 3);
}

TEST(PagerView, CentresTheCurrentItemWithItsNeighboursAtTheSides) {
    Carousel c;
    auto first = c.pager->cellForItemAt(0);
    ASSERT_TRUE(first);
    // 200 is half the 400-point width, so the first item sits centred in the visible area.
    EXPECT_DOUBLE_EQ(first->center().x - c.pager->contentOffset().x, 200);
    // 250 is half the 500-point height, in the pager's own coordinates.
    EXPECT_DOUBLE_EQ(first->center().y, 250);
    EXPECT_EQ(first->bounds().size, (platform::Size { 240, 300 }));
    auto second = c.pager->cellForItemAt(1);
    ASSERT_TRUE(second) << "the neighbour shows at the right";
    EXPECT_LT(second->transform().a, 1.0) << "and is drawn smaller";
    // Without infinite mode, index 7 has no cell while item 0 is current.
    EXPECT_FALSE(c.pager->cellForItemAt(7)) << "not infinite: nothing wraps to the left of the first";
}

TEST(PagerView, DragSnapsToTheNearestItemAndReportsFromTo) {
    Carousel c;
    // The finger moves 140 points left, past half of the 255 step (127.5), so the pager snaps
    // forward to item 1.
    auto finger = ui_test::Finger::down({ 200, 350 });
    finger.moveTo({ 150, 350 });
    finger.moveTo({ 60, 350 });
    finger.up();
    EXPECT_DOUBLE_EQ(c.pager->contentOffset().x, Carousel::step);
    EXPECT_EQ(c.pager->currentIndex(), 1);
    EXPECT_EQ(c.styles->scrolls, (std::vector<std::pair<int, int>> { { 0, 1 } }));
    EXPECT_TRUE(c.styles->selected.empty());

    // A jump without animation is still reported to the delegate, as 1 to 7.
    c.pager->scrollToItem(7, false);
    EXPECT_EQ(c.pager->currentIndex(), 7);
    EXPECT_EQ(c.styles->scrolls.back(), (std::pair<int, int> { 1, 7 }));

    // Not infinite: a drag on past the last item settles back on it.
    finger = ui_test::Finger::down({ 300, 350 });
    finger.moveTo({ 250, 350 });
    finger.moveTo({ 20, 350 });
    finger.up();
    EXPECT_EQ(c.pager->currentIndex(), 7);
    EXPECT_DOUBLE_EQ(c.pager->contentOffset().x, 7 * Carousel::step);
}

TEST(PagerView, InfiniteCarouselWraps) {
    Carousel c;
    // Switching to infinite mode takes effect at the next layout.
    c.pager->setInfinite(true);
    c.pager->layoutIfNeeded();
    EXPECT_EQ(c.pager->currentIndex(), 0);
    EXPECT_TRUE(c.pager->cellForItemAt(7)) << "the last item shows left of the first";
    c.pager->scrollToItem(7, false);
    EXPECT_EQ(c.styles->scrolls.back(), (std::pair<int, int> { 0, 7 }));
}

TEST(PagerView, TapSelectsTheItemUnderTheFinger) {
    Carousel c;
    // x 200 falls on the centred item 0. Item 1's centre lies 255 to the right, at 455, so x 390
    // falls on its left side.
    ui_test::tap({ 200, 350 });
    ui_test::tap({ 390, 350 });
    EXPECT_EQ(c.styles->selected, (std::vector<int> { 0, 1 }));
}

TEST(PagerView, ReusesCellsAndClaimsAnUnregisteredIdentifier) {
    Carousel c;
    int made = c.made;
    for (int i = 1; i < 8; ++i) {
        c.pager->scrollToItem(i, false);
        c.pager->layoutIfNeeded();
    }
    // Scrolling across all eight items makes at most two more cells, because cells that leave the
    // screen are reused.
    EXPECT_LE(c.made, made + 2) << "cells that scroll away come back";
    // Asking for an identifier that was never registered throws instead of returning null.
    EXPECT_THROW(c.pager->dequeueReusableCell("Other", 0), platform::Exception);
}
