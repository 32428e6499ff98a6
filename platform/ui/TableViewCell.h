#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform {

class Label;

// none: a selected cell looks as before; defaultStyle: a selected cell shows a grey background.
enum class TableViewCellSelectionStyle { none, defaultStyle };

// One row of a table: a content view that fills the cell (above the separator) and holds what the
// row shows, a text label made on first use, and the selection. Subclasses override the hooks:
// awakeFromNib (after the cell was loaded from an interface file), setSelected and
// prepareForReuse (before the table hands the cell out again).
class TableViewCell : public View {
public:
    static std::shared_ptr<TableViewCell> create(std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::string identifier) { m_reuseIdentifier = std::move(identifier); }

    const std::shared_ptr<View>& contentView() const { return m_contentView; }
    // A label across the content view, made (and added) when first asked for.
    std::shared_ptr<Label> textLabel();

    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated);
    void setSelected(bool selected) { setSelected(selected, false); }

    virtual void awakeFromNib();
    virtual void prepareForReuse();

    // Whether the cell draws the separator line along its bottom (set by the table).
    bool showsSeparator() const { return m_showsSeparator; }
    void setShowsSeparator(bool shows);

    static constexpr Float separatorLeftInset = 15;

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& dirtyRect) override;

protected:
    explicit TableViewCell(std::string reuseIdentifier);
    // Adds the content view; create() calls it, as must the factories of subclasses.
    void setUpCell();

private:
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<View> m_selectedBackground;
    std::shared_ptr<Label> m_textLabel;
    TableViewCellSelectionStyle m_selectionStyle { TableViewCellSelectionStyle::defaultStyle };
    bool m_selected { false };
    bool m_showsSeparator { false };
};

}  // namespace platform
