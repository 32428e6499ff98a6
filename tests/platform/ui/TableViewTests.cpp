/*
 * Drives TableView with a data source and delegate that count how they are used. The tests check
 * that the row count is asked at reload while cells are asked only at layout and only for visible
 * rows, and that cells scrolled away are reused. They also cover row heights, footers, taps, drags
 * and unregistered identifiers. Table wires a TableView to a Rows object acting as both data
 * source and delegate, plus a cell factory that counts each cell it creates in made.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/UncaughtException.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::IndexPath;
using platform::TableView;
using platform::TableViewCell;

namespace {

// Rows of text; every call is counted.
struct Rows : platform::TableViewDataSource, platform::TableViewDelegate {
    // One row per entry, and each cell's label shows its entry, so the vector's size is the row
    // count.
    std::vector<std::string> texts;
    platform::Float height { 50 };
    int rowCountAsked { 0 };
    // Row numbers in the order cells were requested, showing which rows layout asked for.
    std::vector<int> cellsAsked;
    std::vector<IndexPath> selected;

    int numberOfRowsInSection(TableView&, int) override {
        ++rowCountAsked;
        return static_cast<int>(texts.size());
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath indexPath) override {
        cellsAsked.push_back(indexPath.row);
        // The index-path form of dequeue throws for an unregistered identifier, which is why Table
        // registers "Score" before any layout.
        auto cell = table.dequeueReusableCell("Score", indexPath);
        cell->textLabel()->setText(texts[static_cast<std::size_t>(indexPath.row)]);
        return cell;
    }
    platform::Float heightForRowAtIndexPath(TableView&, IndexPath) override { return height; }
    void didSelectRowAtIndexPath(TableView&, IndexPath indexPath) override { selected.push_back(indexPath); }
};

struct Table {
    std::shared_ptr<TableView> table = TableView::create({ 0, 0, 320, 200 });
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    int made { 0 };

    explicit Table(int count) {
        for (int i = 0; i < count; ++i) {
            rows->texts.push_back("row " + std::to_string(i));
        }
        // The factory captures this, so a Table must stay where it was built; a copy would keep
        // counting into the original's made.
        table->registerCell("Score", [this] {
            ++made;
            return TableViewCell::create();
        });
        table->setDataSource(rows);
        table->setDelegate(rows);
    }
};

}  // namespace

TEST(TableView, AsksForVisibleRowsOnlyAtLayoutAndReusesCells) {
    Table t(20);
    t.table->reloadData();
    EXPECT_EQ(t.rows->rowCountAsked, 1);
    EXPECT_TRUE(t.rows->cellsAsked.empty()) << "cells come at layout";
    // Twenty rows at the delegate's 50 points each.
    EXPECT_EQ(t.table->contentSize().height, 20 * 50);

    t.table->layoutIfNeeded();
    EXPECT_EQ(t.rows->cellsAsked, (std::vector<int> { 0, 1, 2, 3 })) << "200 points show four rows of 50";
    EXPECT_EQ(t.made, 4);
    auto third = t.table->cellForRowAtIndexPath({ 0, 2 });
    ASSERT_TRUE(third);
    // Row 2 starts at 2 times 50 and spans the table's full 320-point width.
    EXPECT_EQ(third->frame(), (platform::Rect { 0, 100, 320, 50 }));
    EXPECT_EQ(third->reuseIdentifier(), "Score");

    // An offset of 500 over 50-point rows puts row 10 at the top.
    t.table->setContentOffset({ 0, 500 });
    t.table->layoutIfNeeded();
    EXPECT_EQ(t.table->indexPathsForVisibleRows().front(), (IndexPath { 0, 10 }));
    EXPECT_EQ(t.made, 4) << "rows scrolled away gave their cells to the new ones";
    EXPECT_EQ(t.table->cellForRowAtIndexPath({ 0, 10 })->textLabel()->text(), "row 10");
}

TEST(TableView, FooterAddsToTheContentAndStopsEmptyRowSeparators) {
    Table t(2);
    t.table->reloadData();
    auto window = platform::Window::create({ 0, 0, 320, 200 });
    window->addSubview(t.table);
    window->makeKeyAndVisible();
    platform::Renderer renderer { window };
    renderer.render();
    // y is 143.9, just inside the band 44 points below the two 50-point rows, where an empty row's
    // separator falls.
    platform::Point emptyRowLine { 100, 2 * 50 + 44 - 0.1 };
    EXPECT_FALSE(
        ui_test::colorNear(ui_test::colorAt(*renderer.image(), emptyRowLine), platform::Color::whiteColor()))
        << "without a footer, empty rows show separators";

    // A zero-height footer adds nothing to the 100 points of rows yet still stops the empty-row
    // separators.
    t.table->setTableFooterView(platform::View::create({ 0, 0, 0, 0 }));
    renderer.render();
    EXPECT_PIXEL(*renderer.image(), emptyRowLine, platform::Color::whiteColor());
    EXPECT_EQ(t.table->contentSize().height, 100);

    // A 30-point footer sits under the rows at y 100, making the content 130 tall.
    t.table->setTableFooterView(platform::View::create({ 0, 0, 320, 30 }));
    t.table->layoutIfNeeded();
    EXPECT_EQ(t.table->contentSize().height, 130);
    EXPECT_EQ(t.table->tableFooterView()->frame().y(), 100);
}

TEST(TableView, HeightsComeFromTheDelegateOrTheRowHeight) {
    Table t(3);
    // Delegate heights are used: three rows of 100 give 300, and row 2 starts at 200.
    t.rows->height = 100;
    t.table->reloadData();
    EXPECT_EQ(t.table->contentSize().height, 300);
    EXPECT_EQ(t.table->rectForRowAtIndexPath({ 0, 2 })->y(), 200);

    // plain gets no delegate, so each of its three rows falls back to defaultRowHeight.
    auto plain = TableView::create({ 0, 0, 320, 200 });
    plain->setDataSource(t.rows);
    plain->registerCell("Score", [] { return TableViewCell::create(); });
    plain->reloadData();
    EXPECT_EQ(plain->contentSize().height, 3 * TableView::defaultRowHeight);
}

TEST(TableView, TapSelectsARowAndTellsTheDelegate) {
    Table t(5);
    auto window = platform::Window::create({ 0, 0, 320, 200 });
    window->addSubview(t.table);
    window->makeKeyAndVisible();
    t.table->reloadData();
    t.table->layoutIfNeeded();
    // y 75 lies in the second row, 50 to 100, so section 0, row 1 is selected.
    ui_test::tap({ 100, 75 });
    EXPECT_EQ(t.rows->selected, (std::vector<IndexPath> { { 0, 1 } }));
    EXPECT_EQ(t.table->indexPathForSelectedRow(), (IndexPath { 0, 1 }));
    EXPECT_TRUE(t.table->cellForRowAtIndexPath({ 0, 1 })->isSelected());
}

TEST(TableView, DragScrollsAndSettlesInsideTheContent) {
    Table t(20);
    auto window = platform::Window::create({ 0, 0, 320, 200 });
    window->addSubview(t.table);
    window->makeKeyAndVisible();
    t.table->reloadData();
    t.table->layoutIfNeeded();
    // Moving the finger up 100 points scrolls the content by 100; that is within the 1000 - 200 =
    // 800 points of range, so lifting keeps it.
    auto finger = ui_test::Finger::down({ 100, 150 });
    finger.moveTo({ 100, 100 });
    finger.moveTo({ 100, 50 });
    EXPECT_TRUE(t.table->isDragging());
    EXPECT_DOUBLE_EQ(t.table->contentOffset().y, 100);
    finger.up();
    EXPECT_DOUBLE_EQ(t.table->contentOffset().y, 100);
    EXPECT_TRUE(t.rows->selected.empty()) << "a drag is no tap";

    finger = ui_test::Finger::down({ 100, 50 });
    // Dragging down 140 from offset 100 would leave -40, above the top.
    finger.moveTo({ 100, 190 });
    finger.up();
    EXPECT_DOUBLE_EQ(t.table->contentOffset().y, 0) << "pulled past the top, it settles back";
}

TEST(TableView, UnregisteredIdentifierIsAClearError) {
    auto table = TableView::create({ 0, 0, 320, 200 });
    try {
        // The form taking an index path throws with a reason naming the identifier; the form
        // without one returns null.
        table->dequeueReusableCell("Missing", IndexPath {});
        FAIL() << "expected an exception";
    } catch (const platform::Exception& e) {
        EXPECT_NE(std::string(e.reason()).find("Missing"), std::string::npos);
    }
    EXPECT_EQ(table->dequeueReusableCell("Missing"), nullptr);
}
