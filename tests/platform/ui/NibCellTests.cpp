/*
 * Checks that nibs registered on a TableView or PagerView produce cells with their outlets
 * connected and awakeFromNib called, and that registerNib refuses nibs whose root cannot become
 * that kind of cell. registerNib returns an error value that is empty on success. That is why the
 * tests assert it is false after a registration and read description() when it fails. Scores and
 * Cards are small data sources that dequeue cells by the same reuse identifiers the tests
 * register. Each test calls nib_test::registerClasses before it loads nibs that name the test cell
 * classes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/NibCellRegistration.h"
#include "platform/ui/PagerView.h"
#include "platform/ui/PagerViewDataSource.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "tests/platform/ui/NibTestClasses.h"

using platform::IndexPath;
using platform::Nib;
using platform::TableView;

namespace {

// Three rows, each dequeued under "ScoreCell" and filled through the cell's outlets, which are
// reached with lock().
struct Scores : platform::TableViewDataSource {
    int numberOfRowsInSection(TableView&, int) override { return 3; }
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                                   IndexPath indexPath) override {
        auto cell =
            std::dynamic_pointer_cast<nib_test::ScoreCell>(table.dequeueReusableCell("ScoreCell", indexPath));
        cell->dateLabel.lock()->setText("2026-01-0" + std::to_string(indexPath.row + 1));
        // The turns text is 10 + row, so row 1 shows "11".
        cell->turnsLabel.lock()->setText(std::to_string(10 + indexPath.row));
        return cell;
    }
};

// Two items, each dequeued under the "card" identifier.
struct Cards : platform::PagerViewDataSource {
    int numberOfItems(platform::PagerView&) override { return 2; }
    std::shared_ptr<platform::CollectionViewCell> cellForItemAt(platform::PagerView& pager,
                                                                int index) override {
        return pager.dequeueReusableCell("card", index);
    }
    platform::PagerViewLayout layoutFor(platform::PagerView&) override { return { { 200, 300 }, 15 }; }
};

// Loads a fixture nib by name. A load failure is recorded with its error description, and the test
// goes on.
std::shared_ptr<const Nib> loadNib(const char* name) {
    auto nib = Nib::load(name, nib_test::fixtures());
    EXPECT_TRUE(nib) << nib.error->description();
    return nib.value;
}

}  // namespace

TEST(NibCells, TableMakesRegisteredCellsFromTheNibWithTheirOutletsAndAwake) {
    nib_test::registerClasses();
    auto table = TableView::create({ 0, 0, 390, 400 });
    auto scores = std::make_shared<Scores>();
    table->setDataSource(scores);
    // A false result means the registration gave no error.
    ASSERT_FALSE(platform::registerNib(*table, loadNib("ScoreCell"), "ScoreCell"));
    table->reloadData();
    table->layoutIfNeeded();

    auto visible = table->visibleCells();
    // The 400-high table has room for all three rows.
    ASSERT_EQ(visible.size(), 3u);
    // {0, 1} is the row-1 cell, the one whose turns text is "11".
    auto cell = std::dynamic_pointer_cast<nib_test::ScoreCell>(table->cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "ScoreCell");
    EXPECT_EQ(cell->selectionStyle(), platform::TableViewCellSelectionStyle::none);
    // The cell woke once, and its outlets were already connected at that moment.
    EXPECT_EQ(cell->awakeCount, 1);
    EXPECT_TRUE(cell->outletsSetWhenAwake);
    EXPECT_EQ(cell->dateLabel.lock()->text(), "2026-01-02");
    EXPECT_EQ(cell->turnsLabel.lock()->text(), "11");
    // Designed 320 wide, the cell is as wide as the table, and the right-hand label follows the edge.
    cell->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(cell->frame().width(), 390);
    // The label keeps its 10 point gap from the right edge after the cell widens to 390.
    EXPECT_DOUBLE_EQ(cell->turnsLabel.lock()->frame().maxX(), 390 - 10);
    int awake = 0;
    // Counts awakeFromNib events across the loaded cells, one for each of the three visible rows.
    for (const auto& event : nib_test::events()) {
        awake += event == "ScoreCell.awakeFromNib" ? 1 : 0;
    }
    EXPECT_EQ(awake, 3);
}

TEST(NibCells, PagerMakesRegisteredCellsFromTheNib) {
    nib_test::registerClasses();
    auto pager = platform::PagerView::create();
    pager->setFrame({ 0, 0, 390, 400 });
    auto cards = std::make_shared<Cards>();
    pager->setDataSource(cards);
    ASSERT_FALSE(platform::registerNib(*pager, loadNib("PageCell"), "card"));
    pager->layoutIfNeeded();
    auto cell = pager->cellForItemAt(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "card");
    // The PageCell nib puts one label into the cell's content view.
    ASSERT_EQ(cell->contentView()->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<platform::Label>(cell->contentView()->subviews()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Card");
}

TEST(NibCells, RegistrationRefusesNibsThatCannotMakeThatCell) {
    nib_test::registerClasses();
    auto table = TableView::create();
    auto pager = platform::PagerView::create();
    // A nib whose root is a plain view cannot make a table cell.
    auto screen = platform::registerNib(*table, loadNib("TestScreen"), "x");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->description(), "TestScreen.ui: the root is a view, not a TableViewCell");
    // A collection view cell nib is refused by a table.
    auto page = platform::registerNib(*table, loadNib("PageCell"), "x");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->description(), "PageCell.ui: the root is a collectionViewCell, not a TableViewCell");
    // A table cell subclass is refused by a pager.
    auto score = platform::registerNib(*pager, loadNib("ScoreCell"), "x");
    ASSERT_TRUE(score);
    EXPECT_EQ(score->description(), "ScoreCell.ui: the root is a ScoreCell, not a CollectionViewCell");
    // The nib text declares an owner. A cell's nib is refused for that, because its outlets
    // connect to the cell itself.
    auto owned = Nib::fromText("owner TestScreen\ntableViewCell\n", "Owned.ui", nib_test::fixtures());
    ASSERT_TRUE(owned);
    auto refused = platform::registerNib(*table, owned.value, "x");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description(),
              "Owned.ui:1: a cell's nib has no owner: its outlets connect to the cell itself");
}
