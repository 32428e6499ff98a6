#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;
class TapGestureRecognizer;

enum class TableViewCellSeparatorStyle { none, singleLine };

// A vertical list of rows in sections, made of cells that its data source provides, scrolling when
// taller than the view.
//
// reloadData() asks the data source for the sections and rows and the delegate for every row's
// height (rowHeight when there is no delegate), and sets the content size: the rows' heights plus
// the footer view's height. Cells are asked for lazily, at layout, only for the rows that are
// visible; cells of rows that scroll away go back to a pool per reuse identifier, from which
// dequeueReusableCell hands them out again (after prepareForReuse) before it makes new ones with the
// factory registered for the identifier. A tap on a row selects it and tells the delegate.
//
// With single-line separators, every row has a line along its bottom; below the last row the table
// draws lines for empty rows down to its bottom, unless it has a footer view (an empty footer of zero
// size is the usual way to have none).
class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;

    static constexpr Float defaultRowHeight = 44;

    static std::shared_ptr<TableView> create(const Rect& frame = {});
    ~TableView() override;

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // Registers how cells of `reuseIdentifier` are made (replacing an earlier registration).
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    // A cell for `reuseIdentifier`: one from the pool, else a new one from the registered factory.
    // Throws platform::Exception when nothing is registered under the identifier.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                       IndexPath indexPath);
    // The same without an index path: none (rather than an exception) when nothing is registered.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);

    void reloadData();

    Float rowHeight() const { return m_rowHeight; }
    void setRowHeight(Float height);
    const std::shared_ptr<View>& tableFooterView() const { return m_footer; }
    void setTableFooterView(std::shared_ptr<View> footer);
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }

    // What the last reload found.
    int numberOfSections() const { return static_cast<int>(m_rowsPerSection.size()); }
    int numberOfRowsInSection(int section) const;
    std::optional<Rect> rectForRowAtIndexPath(IndexPath indexPath) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;

    // The cell showing a row, if the row is visible (laid out).
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath indexPath) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;

    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    // Selects a row without telling the delegate, as the platform does for calls.
    void selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated);
    void deselectRowAtIndexPath(IndexPath indexPath, bool animated);

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& dirtyRect) override;

protected:
    explicit TableView(const Rect& frame);

private:
    struct Row {
        IndexPath indexPath;
        Float y { 0 };
        Float height { 0 };
    };
    void reloadGeometry();
    Float rowsHeight() const;
    void updateContentSize();
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    void tapped(Point point);
    const Row* rowFor(IndexPath indexPath) const;

    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    std::map<std::string, CellFactory> m_factories;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_pool;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> m_visible;
    std::vector<int> m_rowsPerSection;
    std::vector<Row> m_rows;
    bool m_loaded { false };
    Float m_rowHeight { defaultRowHeight };
    std::shared_ptr<View> m_footer;
    TableViewCellSeparatorStyle m_separatorStyle { TableViewCellSeparatorStyle::singleLine };
    bool m_allowsSelection { true };
    std::optional<IndexPath> m_selected;
    std::shared_ptr<TapGestureRecognizer> m_tap;
};

}  // namespace platform
