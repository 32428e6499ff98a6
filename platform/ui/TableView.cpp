/*
 * Lays out a scrolling list of rows in sections, making cells only for rows inside the visible
 * bounds and reusing the rest. reloadGeometry asks the data source for counts and the delegate for
 * heights, and keeps each row's y and height in m_rows in section and row order. layoutSubviews
 * returns the cells of rows that left the bounds to per-identifier pools and asks the data source
 * for cells for rows that came in. A tap selects the row under it and tells the delegate, and draw
 * adds separator lines below the last row when there is no footer.
 */
#include "platform/ui/TableView.h"

#include <algorithm>

#include "platform/foundation/UncaughtException.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace platform {

namespace {

constexpr Color separatorColor = Color::rgba(0.78, 0.78, 0.8, 1);

}  // namespace

// The default height is the table's rowHeight, so a delegate that overrides nothing gets uniform
// rows.
Float TableViewDelegate::heightForRowAtIndexPath(TableView& tableView, IndexPath) {
    return tableView.rowHeight();
}

std::shared_ptr<TableView> TableView::create(const Rect& frame) {
    auto table = std::shared_ptr<TableView>(new TableView(frame));
    table->installPanRecognizer();
    std::weak_ptr<TableView> weak = table;
    // The tap handler holds the table weakly, so the table's own recognizer does not keep it
    // alive.
    table->m_tap = TapGestureRecognizer::create([weak](GestureRecognizer& recognizer) {
        if (auto strong = weak.lock()) {
            strong->tapped(recognizer.locationInView(strong.get()));
        }
    });
    // The rows' own views still see the touches of a tap.
    table->m_tap->setCancelsTouchesInView(false);
    table->addGestureRecognizer(table->m_tap);
    return table;
}

TableView::TableView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::whiteColor());
    // Vertical bounce lets the list drag even when all of its rows fit.
    setAlwaysBounceVertical(true);
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    // Stored in both places: the table calls its own delegate type, while the scroll view sends
    // its scroll callbacks to the same object.
    m_delegate = delegate;
    ScrollView::setDelegate(std::move(delegate));
}

// ---- Cells

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    m_factories[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    assertMainThread();
    // operator[] creates an empty pool for an unknown identifier.
    auto& pool = m_pool[reuseIdentifier];
    if (!pool.empty()) {
        // The cell returned most recently is reused first, after prepareForReuse.
        auto cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = m_factories.find(reuseIdentifier);
    // With no pooled cell and no factory this returns null, which the overload taking an index
    // path turns into an exception.
    if (factory == m_factories.end() || !factory->second) {
        return nullptr;
    }
    auto cell = factory->second();
    if (cell) {
        // A newly made cell is stamped with the identifier, so enqueue later puts it back in the
        // right pool.
        cell->setReuseIdentifier(reuseIdentifier);
    }
    return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier, IndexPath) {
    // Throws unless a factory is registered or a pooled cell is waiting; the pool lookup creates
    // an empty entry as a side effect.
    if (!m_factories.contains(reuseIdentifier) && m_pool[reuseIdentifier].empty()) {
        throw Exception("NSInternalInconsistencyException",
                        "unable to dequeue a cell with identifier " + reuseIdentifier +
                            " - must register a nib or a class for the identifier");
    }
    auto cell = dequeueReusableCell(reuseIdentifier);
    if (!cell) {
        throw Exception("NSInternalInconsistencyException",
                        "the cell factory for identifier " + reuseIdentifier + " made no cell");
    }
    return cell;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    cell->removeFromSuperview();
    cell->setSelected(false, false);
    // Cells without an identifier are dropped instead of pooled.
    if (!cell->reuseIdentifier().empty()) {
        m_pool[cell->reuseIdentifier()].push_back(cell);
    }
}

// ---- Data

void TableView::reloadData() {
    assertMainThread();
    // Every visible cell goes back to its pool and the selection is dropped, so the next layout
    // asks the data source for fresh cells.
    auto visible = std::move(m_visible);
    m_visible.clear();
    for (const auto& [indexPath, cell] : visible) {
        enqueue(cell);
    }
    m_selected.reset();
    reloadGeometry();
    setNeedsLayout();
}

void TableView::reloadGeometry() {
    // Marked first, so that layoutSubviews does not rebuild the geometry again on its own.
    m_loaded = true;
    m_rowsPerSection.clear();
    m_rows.clear();
    auto self = shared_from_this();  // the data source may let go of the table
    auto dataSource = this->dataSource();
    if (dataSource) {
        // Negative counts from the data source are treated as zero.
        int sections = std::max(0, dataSource->numberOfSections(*this));
        for (int s = 0; s < sections; ++s) {
            m_rowsPerSection.push_back(std::max(0, dataSource->numberOfRowsInSection(*this, s)));
        }
    }
    auto delegate = this->delegate();
    Float y = 0;
    for (int s = 0; s < static_cast<int>(m_rowsPerSection.size()); ++s) {
        for (int r = 0; r < m_rowsPerSection[static_cast<std::size_t>(s)]; ++r) {
            IndexPath indexPath { s, r };
            // Without a delegate every row gets m_rowHeight, and negative heights become 0. E.g.
            // two rows of 44 in section 0 and one in section 1 get y values 0, 44 and 88, for a
            // total of 132.
            Float height = delegate ? delegate->heightForRowAtIndexPath(*this, indexPath) : m_rowHeight;
            height = std::max(0.0, height);
            m_rows.push_back({ indexPath, y, height });
            y += height;
        }
    }
    updateContentSize();
}

Float TableView::rowsHeight() const {
    // The bottom of the last row; rows lie end to end from y = 0.
    return m_rows.empty() ? 0 : m_rows.back().y + m_rows.back().height;
}

void TableView::updateContentSize() {
    Float footer = m_footer ? m_footer->frame().height() : 0;
    // The content width follows the view's width, so the rows only ever add vertical scrolling.
    setContentSize({ bounds().width(), rowsHeight() + footer });
}

void TableView::setRowHeight(Float height) {
    m_rowHeight = height;
    // Only redraws; rows already measured keep their heights until reloadGeometry runs again.
    setNeedsDisplay();
}

void TableView::setTableFooterView(std::shared_ptr<View> footer) {
    if (footer == m_footer) {
        return;
    }
    if (m_footer) {
        m_footer->removeFromSuperview();
    }
    m_footer = std::move(footer);
    if (m_footer) {
        // Added last, so it lies above the cells, which layoutSubviews inserts at index 0.
        addSubview(m_footer);
    }
    updateContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
    m_separatorStyle = style;
    for (const auto& [indexPath, cell] : m_visible) {
        cell->setShowsSeparator(style == TableViewCellSeparatorStyle::singleLine);
    }
    setNeedsDisplay();
}

int TableView::numberOfRowsInSection(int section) const {
    // Sections out of range count as zero rows.
    if (section < 0 || section >= numberOfSections()) {
        return 0;
    }
    return m_rowsPerSection[static_cast<std::size_t>(section)];
}

const TableView::Row* TableView::rowFor(IndexPath indexPath) const {
    // The binary search relies on m_rows being in index-path order, which reloadGeometry builds
    // section by section, row by row.
    auto found = std::lower_bound(m_rows.begin(), m_rows.end(), indexPath,
                                  [](const Row& row, const IndexPath& ip) { return row.indexPath < ip; });
    if (found == m_rows.end() || found->indexPath != indexPath) {
        return nullptr;
    }
    return &*found;
}

std::optional<Rect> TableView::rectForRowAtIndexPath(IndexPath indexPath) const {
    const Row* row = rowFor(indexPath);
    if (row == nullptr) {
        return std::nullopt;
    }
    return Rect { 0, row->y, bounds().width(), row->height };
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) const {
    // A linear scan; a point in a zero-height row or below the last row finds nothing.
    for (const Row& row : m_rows) {
        if (point.y >= row.y && point.y < row.y + row.height) {
            return row.indexPath;
        }
    }
    return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath indexPath) const {
    auto found = m_visible.find(indexPath);
    return found == m_visible.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (const auto& [indexPath, cell] : m_visible) {
        cells.push_back(cell);
    }
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> paths;
    for (const auto& [indexPath, cell] : m_visible) {
        paths.push_back(indexPath);
    }
    return paths;
}

// ---- Selection

void TableView::selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated) {
    // The old cell is unhighlighted only if the selection changes and that row's cell is on
    // screen.
    if (m_selected && m_selected != indexPath) {
        if (auto cell = cellForRowAtIndexPath(*m_selected)) {
            cell->setSelected(false, animated);
        }
    }
    // nullopt, or an index path with no row, clears the selection.
    m_selected = indexPath && rowFor(*indexPath) != nullptr ? indexPath : std::nullopt;
    if (m_selected) {
        if (auto cell = cellForRowAtIndexPath(*m_selected)) {
            cell->setSelected(true, animated);
        }
    }
}

void TableView::deselectRowAtIndexPath(IndexPath indexPath, bool animated) {
    // Only the selected row can be deselected; any other index path is ignored.
    if (m_selected != indexPath) {
        return;
    }
    if (auto cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(false, animated);
    }
    m_selected.reset();
}

void TableView::tapped(Point point) {
    if (!m_allowsSelection) {
        return;
    }
    auto indexPath = indexPathForRowAtPoint(point);
    if (!indexPath) {
        return;
    }
    // Keeps the table alive while the delegate callbacks run.
    auto self = shared_from_this();
    auto delegate = this->delegate();
    // Tapping the row that is already selected selects it again and calls didSelect again, with no
    // deselect.
    if (m_selected && m_selected != indexPath) {
        IndexPath old = *m_selected;
        deselectRowAtIndexPath(old, false);
        if (delegate) {
            delegate->didDeselectRowAtIndexPath(*this, old);
        }
    }
    selectRowAtIndexPath(indexPath, false);
    if (delegate) {
        delegate->didSelectRowAtIndexPath(*this, *indexPath);
    }
}

// ---- Layout and drawing

void TableView::layoutSubviews() {
    if (!m_loaded) {
        // The first layout loads the data if reloadData was never called.
        reloadGeometry();
    }
    Rect visible = bounds();
    Float width = visible.width();
    updateContentSize();

    // Rows that scrolled away give their cells back.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        const Row* row = rowFor(it->first);
        // A row shows when it overlaps the bounds at all; a row that ends exactly at minY does
        // not.
        bool shows = row != nullptr && row->y + row->height > visible.minY() && row->y < visible.maxY();
        if (shows) {
            ++it;
            continue;
        }
        auto cell = it->second;
        // erase returns the next iterator, so the loop does not advance it a second time.
        it = m_visible.erase(it);
        enqueue(cell);
    }

    auto self = shared_from_this();
    auto dataSource = this->dataSource();
    bool separators = m_separatorStyle == TableViewCellSeparatorStyle::singleLine;
    for (const Row& row : m_rows) {
        if (row.y + row.height <= visible.minY() || row.y >= visible.maxY()) {
            continue;
        }
        auto cell = cellForRowAtIndexPath(row.indexPath);
        if (!cell) {
            if (!dataSource) {
                // Without a data source the pass stops here: this row and the rows after it, even
                // ones that have cells, are not framed.
                break;
            }
            cell = dataSource->cellForRowAtIndexPath(*this, row.indexPath);
            if (!cell) {
                throw Exception("NSInternalInconsistencyException",
                                "the table's data source returned no cell for section " +
                                    std::to_string(row.indexPath.section) + " row " +
                                    std::to_string(row.indexPath.row));
            }
            m_visible[row.indexPath] = cell;
            // Cells stay behind the footer.
            insertSubview(cell, 0);
            // A newly made or reused cell takes on the current selection without animation.
            cell->setSelected(m_selected == row.indexPath, false);
        }
        cell->setShowsSeparator(separators);
        cell->setFrame({ 0, row.y, width, row.height });
    }
    if (m_footer) {
        Rect f = m_footer->frame();
        // The footer sits right below the last row and keeps its own height.
        m_footer->setFrame({ 0, rowsHeight(), width, f.height() });
    }
}

void TableView::draw(GraphicsContext& context, const Rect&) {
    // Filler separators are drawn only in single-line style, with no footer and a positive row
    // height; the positive height also keeps the loop below finite.
    if (m_separatorStyle != TableViewCellSeparatorStyle::singleLine || m_footer || m_rowHeight <= 0) {
        return;
    }
    // Lines for the empty rows below the last one.
    Rect visible = bounds();
    Float scale = Screen::main().scale();
    // One device pixel in points, e.g. 1/3 at scale 3.
    Float h = scale > 0 ? 1 / scale : 1;
    // Draws a line every rowHeight below the last row, each at the bottom of an imagined row,
    // until the imagined row starts below the bounds. E.g. rows ending at 132, rowHeight 44 and
    // bounds maxY 300 give lines at 176, 220, 264 and 308.
    for (Float y = rowsHeight() + m_rowHeight; y - m_rowHeight < visible.maxY(); y += m_rowHeight) {
        context.fillRect({ TableViewCell::separatorLeftInset, y - h, visible.width(), h }, separatorColor);
    }
}

}  // namespace platform
