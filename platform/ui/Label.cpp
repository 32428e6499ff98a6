/*
 * Implements a view that draws its text through one TextLayout, kept in step with the label's
 * font, alignment, line-break mode and text. Each setter stores its value, updates the layout
 * where it applies, and calls changed to request a redraw. The colour and the line count reach the
 * layout only when it is used, in sizeThatFits or layoutForBounds. draw centres the laid-out text
 * vertically in the bounds.
 */
#include "platform/ui/Label.h"

#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

std::shared_ptr<Label> Label::create(const Rect& frame) {
    return std::shared_ptr<Label>(new Label(frame));
}

Label::Label(const Rect& frame) : View(frame) {
    // The layout gets the default font here, because setFont may never be called.
    setUserInteractionEnabled(false);
    m_layout.setFont(m_font);
}

void Label::changed() {
    setNeedsDisplay();
}

void Label::setText(std::string text) {
    assertMainThread();
    // Setting the same text returns before any redraw, whereas setFont and setTextAlignment redraw
    // even when nothing changed.
    if (text == m_text) {
        return;
    }
    m_text = std::move(text);
    m_layout.setText(m_text);
    changed();
}

void Label::setFont(const Font& font) {
    m_font = font;
    m_layout.setFont(font);
    changed();
}

void Label::setTextColor(const Color& color) {
    if (color == m_textColor) {
        return;
    }
    m_textColor = color;
    changed();
}

void Label::setTextAlignment(TextAlignment alignment) {
    m_alignment = alignment;
    m_layout.setAlignment(alignment);
    changed();
}

void Label::setNumberOfLines(int lines) {
    // A negative count becomes 0, which layoutForBounds treats as "as many lines as fit the
    // height".
    m_numberOfLines = std::max(0, lines);
    changed();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    m_lineBreakMode = mode;
    m_layout.setLineBreakMode(mode);
    changed();
}

Size Label::sizeThatFits(Size size) const {
    if (m_text.empty()) {
        return {};
    }
    m_layout.setNumberOfLines(m_numberOfLines);
    // A one-line label is measured with width 0 rather than the offered width; other labels are
    // measured against the offered width.
    Float width = m_numberOfLines == 1 ? 0 : size.width;
    return m_layout.sizeThatFits(width);
}

const TextLayout& Label::layoutForBounds() const {
    Rect b = bounds();
    // Only whole lines that fit in the height are shown; the last of them is cut as the mode says.
    int lines = m_numberOfLines;
    Float lineHeight = m_font.lineHeight();
    if (lineHeight > 0 && b.height() > 0) {
        // The +0.5 lets a height a hair short of whole lines still count: with lineHeight 20, a
        // height of 39.6 gives floor(40.1 / 20) = 2 lines, and at least one line is kept even in a
        // shorter label.
        int fitting = std::max(1, static_cast<int>(std::floor((b.height() + 0.5) / lineHeight)));
        if (lines == 0 || lines > fitting) {
            lines = fitting;
        }
    }
    m_layout.setNumberOfLines(lines);
    m_layout.setWidth(b.width());
    m_layout.setColor(m_textColor);
    return m_layout;
}

Rect Label::textRect() const {
    Rect b = bounds();
    const TextLayout& layout = layoutForBounds();
    Float height = layout.size().height;
    // The top offset is rounded down: bounds height 44 and text height 21 give an offset of
    // floor(11.5) = 11.
    return { b.x(), b.y() + std::floor((b.height() - height) / 2), b.width(), height };
}

void Label::draw(GraphicsContext& context, const Rect&) {
    if (m_text.empty()) {
        return;
    }
    Rect r = textRect();
    layoutForBounds().draw(context, r.origin);
}

}  // namespace platform
