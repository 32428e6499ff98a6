/*
 * Builds a table row cell: a white view holding a grey selection background with a content view
 * above it, both sized at layout to the cell's bounds minus the separator strip at the bottom.
 * create() constructs the cell and then calls setUpCell, which adds the two subviews in that order
 * so the content view draws over the background. The selected flag and the selection style
 * together decide whether the grey background shows. The separator is a hairline that draw()
 * paints along the bottom when the table turns it on.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {

constexpr Color selectionColor = Color::rgba(0.85, 0.85, 0.86, 1);
constexpr Color separatorColor = Color::rgba(0.78, 0.78, 0.8, 1);

// One device pixel tall: on a scale-2 screen this is 1/2 = 0.5 points, and a scale that is not
// positive falls back to 1 point.
Float separatorHeight() {
    Float scale = Screen::main().scale();
    return scale > 0 ? 1 / scale : 1;
}

}  // namespace

std::shared_ptr<TableViewCell> TableViewCell::create(std::string reuseIdentifier) {
    // Built with new rather than std::make_shared because the constructor is protected.
    auto cell = std::shared_ptr<TableViewCell>(new TableViewCell(std::move(reuseIdentifier)));
    cell->setUpCell();
    return cell;
}

TableViewCell::TableViewCell(std::string reuseIdentifier)
    : View(Rect { 0, 0, 320, 44 }),
      m_reuseIdentifier(std::move(reuseIdentifier)),
      m_contentView(View::create({ 0, 0, 320, 44 })),
      m_selectedBackground(View::create({ 0, 0, 320, 44 })) {
    setBackgroundColor(Color::whiteColor());
    m_selectedBackground->setBackgroundColor(selectionColor);
    m_selectedBackground->setHidden(true);
}

void TableViewCell::setUpCell() {
    // A content view that already has a superview means setup has run, so a second call adds
    // nothing twice.
    if (m_contentView->superview()) {
        return;
    }
    addSubview(m_selectedBackground);
    addSubview(m_contentView);
}

std::shared_ptr<Label> TableViewCell::textLabel() {
    if (!m_textLabel) {
        m_textLabel = Label::create();
        m_contentView->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return m_textLabel;
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
    m_selectionStyle = style;
    // Both setters recompute the same condition (selected and style not none), so the order they
    // are called in does not matter.
    m_selectedBackground->setHidden(!(m_selected && style != TableViewCellSelectionStyle::none));
}

void TableViewCell::setSelected(bool selected, bool) {
    m_selected = selected;
    m_selectedBackground->setHidden(!(selected && m_selectionStyle != TableViewCellSelectionStyle::none));
}

void TableViewCell::awakeFromNib() {}

void TableViewCell::prepareForReuse() {}

void TableViewCell::setShowsSeparator(bool shows) {
    if (shows == m_showsSeparator) {
        return;
    }
    m_showsSeparator = shows;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    // For example, at scale 2 and height 44 the content is 43.5 tall, which leaves the 0.5-point
    // strip for the line.
    Float bottom = m_showsSeparator ? separatorHeight() : 0;
    Rect content { b.x(), b.y(), b.width(), std::max(0.0, b.height() - bottom) };
    m_contentView->setFrame(content);
    m_selectedBackground->setFrame(content);
    if (m_textLabel) {
        // The label is inset 15 on both sides: in a 320-wide cell it sits at x 15 and is 290 wide.
        m_textLabel->setFrame({ separatorLeftInset, 0,
                                std::max(0.0, content.width() - 2 * separatorLeftInset), content.height() });
    }
}

void TableViewCell::draw(GraphicsContext& context, const Rect&) {
    if (!m_showsSeparator) {
        return;
    }
    Rect b = bounds();
    Float h = separatorHeight();
    // The line runs from the left inset to the right edge: in a 320-wide cell it starts at x 15
    // and is 305 long.
    context.fillRect({ b.x() + separatorLeftInset, b.maxY() - h, b.width() - separatorLeftInset, h },
                     separatorColor);
}

}  // namespace platform
