#pragma once

#include <memory>
#include <string>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/View.h"

namespace platform {

// A read-only text: one run of text in one font and colour, drawn with a TextLayout in the label's
// width, limited to numberOfLines (0: no limit, 1 by default) and cut by the line-break mode,
// vertically centred in the bounds. A label takes no touches unless told to.
class Label : public View {
public:
    static std::shared_ptr<Label> create(const Rect& frame = {});

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);

    // The size the text needs: on one line its whole width; with more lines, wrapped in
    // `size.width` (no limit for 0 or less). Empty text needs no room.
    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& context, const Rect& dirtyRect) override;

    // Where the text is drawn within the bounds (centred vertically), for subclasses and tests.
    Rect textRect() const;

protected:
    explicit Label(const Rect& frame);

private:
    void changed();
    // Prepares the layout for drawing in the current bounds.
    const TextLayout& layoutForBounds() const;

    std::string m_text;
    Font m_font { Font::systemFont(17) };
    Color m_textColor { Color::blackColor() };
    TextAlignment m_alignment { TextAlignment::natural };
    int m_numberOfLines { 1 };
    LineBreakMode m_lineBreakMode { LineBreakMode::byTruncatingTail };
    mutable TextLayout m_layout;
};

}  // namespace platform
