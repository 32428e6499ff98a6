#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

typedef struct _PangoLayout PangoLayout;  // NOLINT(modernize-use-using,bugprone-reserved-identifier)

namespace platform {

class GraphicsContext;

enum class TextAlignment { left, center, right, justified, natural };

enum class LineBreakMode {
    byWordWrapping,
    byCharWrapping,
    byClipping,
    byTruncatingHead,
    byTruncatingTail,
    byTruncatingMiddle,
};

// One run of UTF-8 text in one font and colour, laid out in lines: wrapped at word boundaries to a
// width, limited to a number of lines (0: no limit) with the last line truncated by the line-break
// mode, aligned within the width. Characters the font lacks, emoji included, come from fallback
// fonts (emoji in colour). Measures and draws in points; one layout belongs to one thread at a time.
class TextLayout {
public:
    explicit TextLayout(std::string text = {},
                        Font font = Font::systemFont(17),
                        Color color = Color::blackColor());
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    const Color& color() const { return m_color; }
    void setColor(const Color& color) { m_color = color; }
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment);
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);

    // The width that lines wrap and align in; 0 or less: no limit (lines break only at line feeds).
    Float width() const { return m_width; }
    void setWidth(Float width);

    // The size of the laid-out text in the current width (its width is the widest line's).
    Size size() const;
    // The size the text needs when laid out in `width` (0 or less: no limit), rounded up to whole
    // points; the layout's own width is left unchanged.
    Size sizeThatFits(Float width) const;
    // How many lines the text takes in the current width, after the line limit.
    int lineCount() const;
    // Distance from the top of the layout to the first line's baseline.
    Float firstBaseline() const;

    // Draws with the layout's top left corner at `origin`; alignment places lines within the width.
    void draw(GraphicsContext& context, Point origin) const;

private:
    // A pango layout of the text in `width`, with the line limit applied: truncation through pango's
    // ellipsis, other modes by a visible height that drawing clips to.
    struct Laid {
        PangoLayout* layout { nullptr };  // owned: one GObject reference
        Float visibleHeight { 0 };        // < 0: every line is visible
    };
    Laid makeLayout(Float width) const;
    const Laid& current() const;  // the layout in m_width, made on first use after a change
    static Size sizeOf(const Laid& laid);
    void invalidate();

    std::string m_text;
    Font m_font;
    Color m_color;
    TextAlignment m_alignment { TextAlignment::natural };
    int m_numberOfLines { 1 };
    LineBreakMode m_lineBreakMode { LineBreakMode::byTruncatingTail };
    Float m_width { 0 };
    mutable Laid m_current;
    mutable bool m_dirty { true };
};

}  // namespace platform
