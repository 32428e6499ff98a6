/*
 * Lays text out with Pango, then measures and draws it in points. Each setter that affects layout
 * only marks it dirty. current() rebuilds the cached layout in m_width on the next query or draw,
 * while sizeThatFits builds a throwaway layout for any other width. makeLayout applies the line
 * limit in one of two ways. Truncating modes with a width use Pango's ellipsis under a height cap.
 * Other modes record a visible height that sizeOf caps to and draw clips to.
 */
#include "platform/graphics/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PangoSupport.h"

namespace platform {

namespace {

// Pango units per point.
constexpr Float pangoUnit = PANGO_SCALE;

// The bottom of line `index` (0-based), in points from the layout's top.
Float bottomOfLine(PangoLayout* layout, int index) {
    // Walks the lines until `index`; an index past the end gives the last line's bottom.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int y0 = 0;
    int y1 = 0;
    for (int i = 0;; ++i) {
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        if (i == index || !pango_layout_iter_next_line(iter)) {
            break;
        }
    }
    pango_layout_iter_free(iter);
    return y1 / pangoUnit;
}

bool truncates(LineBreakMode mode) {
    return mode == LineBreakMode::byTruncatingHead || mode == LineBreakMode::byTruncatingMiddle ||
           mode == LineBreakMode::byTruncatingTail;
}

PangoEllipsizeMode ellipsizeMode(LineBreakMode mode) {
    switch (mode) {
        case LineBreakMode::byTruncatingHead:
            return PANGO_ELLIPSIZE_START;
        case LineBreakMode::byTruncatingMiddle:
            return PANGO_ELLIPSIZE_MIDDLE;
        case LineBreakMode::byTruncatingTail:
            return PANGO_ELLIPSIZE_END;
        default:
            return PANGO_ELLIPSIZE_NONE;
    }
}

}  // namespace

TextLayout::TextLayout(std::string text, Font font, Color color)
    : m_text(std::move(text)), m_font(std::move(font)), m_color(color) {}

TextLayout::~TextLayout() {
    if (m_current.layout) {
        g_object_unref(m_current.layout);
    }
}

void TextLayout::invalidate() {
    m_dirty = true;
}

void TextLayout::setText(std::string text) {
    m_text = std::move(text);
    invalidate();
}

void TextLayout::setFont(const Font& font) {
    m_font = font;
    invalidate();
}

void TextLayout::setAlignment(TextAlignment alignment) {
    m_alignment = alignment;
    invalidate();
}

void TextLayout::setNumberOfLines(int lines) {
    lines = std::max(lines, 0);
    if (lines != m_numberOfLines) {  // a label sets it at every drawing: the layout stays while it holds
        m_numberOfLines = lines;
        invalidate();
    }
}

void TextLayout::setLineBreakMode(LineBreakMode mode) {
    m_lineBreakMode = mode;
    invalidate();
}

// A width of 0 or less is stored as 0, no limit; an unchanged width keeps the built layout.
void TextLayout::setWidth(Float width) {
    width = width > 0 ? width : 0;
    if (width != m_width) {
        m_width = width;
        invalidate();
    }
}

TextLayout::Laid TextLayout::makeLayout(Float width) const {
    Laid laid;
    // -1 means no clip; a height is set only when lines are hidden without an ellipsis.
    laid.visibleHeight = -1;
    PangoLayout* layout = pango_layout_new(pango_support::measuringContext());
    laid.layout = layout;
    // Pango wants valid UTF-8: invalid bytes would drop the whole text, so they are shown as U+FFFD.
    gchar* valid = g_utf8_make_valid(m_text.data(), static_cast<gssize>(m_text.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
    auto description = m_font.pangoDescription();
    pango_layout_set_font_description(layout, description.get());
    // The width in Pango units: 100.3 pt becomes 102707. -1 lets lines run unwrapped.
    pango_layout_set_width(layout, width > 0 ? static_cast<int>(std::lround(width * pangoUnit)) : -1);
    // Every mode but character wrapping breaks at words, falling back to characters for a word
    // wider than the line.
    pango_layout_set_wrap(
        layout, m_lineBreakMode == LineBreakMode::byCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    switch (m_alignment) {
        case TextAlignment::left:
        case TextAlignment::natural:
        case TextAlignment::justified:
            pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
            break;
        case TextAlignment::center:
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
            break;
        case TextAlignment::right:
            pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
            break;
    }
    pango_layout_set_justify(layout, m_alignment == TextAlignment::justified);

    // Lines are counted on the full text first; with a limit of 2 the cut falls at the bottom of
    // line index 1.
    if (m_numberOfLines > 0 && pango_layout_get_line_count(layout) > m_numberOfLines) {
        Float bottom = bottomOfLine(layout, m_numberOfLines - 1);
        if (truncates(m_lineBreakMode) && width > 0) {
            // Pango keeps the lines that fit in the height and ends the last one with an ellipsis.
            pango_layout_set_ellipsize(layout, ellipsizeMode(m_lineBreakMode));
            // One unit above the rounded bottom, so rounding cannot push the last kept line past
            // the cap.
            pango_layout_set_height(layout, static_cast<int>(std::lround(bottom * pangoUnit)) + 1);
        } else {
            // For wrapping, clipping or no width, every line stays in the layout and only the
            // visible height marks the cut.
            laid.visibleHeight = bottom;
        }
    }
    return laid;
}

// The members are mutable so const queries can build the layout; the old reference is dropped
// before the new layout replaces it.
const TextLayout::Laid& TextLayout::current() const {
    if (m_dirty || !m_current.layout) {
        if (m_current.layout) {
            g_object_unref(m_current.layout);
        }
        m_current = makeLayout(m_width);
        m_dirty = false;
    }
    return m_current;
}

Size TextLayout::sizeOf(const Laid& laid) {
    PangoRectangle logical {};
    pango_layout_get_extents(laid.layout, nullptr, &logical);
    Float height = logical.height / pangoUnit;
    // Hidden lines do not count toward the height.
    if (laid.visibleHeight >= 0) {
        height = std::min(height, laid.visibleHeight);
    }
    // Rounding noise must not add a whole point.
    auto up = [](Float v) { return std::ceil(v - 1e-6); };
    // With the tolerance, 20.0000004 stays 20 while 20.3 becomes 21.
    return { up(logical.width / pangoUnit), up(height) };
}

Size TextLayout::size() const {
    if (m_text.empty()) {
        return {};
    }
    return sizeOf(current());
}

Size TextLayout::sizeThatFits(Float width) const {
    if (m_text.empty()) {
        return {};
    }
    width = width > 0 ? width : 0;
    // The same width reuses the cached layout. Any other width is built, measured and released,
    // leaving m_current as it was.
    if (width == m_width) {
        return sizeOf(current());
    }
    Laid laid = makeLayout(width);
    Size result = sizeOf(laid);
    g_object_unref(laid.layout);
    return result;
}

int TextLayout::lineCount() const {
    if (m_text.empty()) {
        return 0;
    }
    int count = pango_layout_get_line_count(current().layout);
    // Capped because, when lines are hidden by clipping rather than by an ellipsis, Pango still
    // holds them.
    return m_numberOfLines > 0 ? std::min(count, m_numberOfLines) : count;
}

Float TextLayout::firstBaseline() const {
    // Unlike the other queries, this builds a layout for empty text too.
    return pango_layout_get_baseline(current().layout) / pangoUnit;
}

void TextLayout::draw(GraphicsContext& context, Point origin) const {
    if (m_text.empty()) {
        return;
    }
    const Laid& laid = current();
    cairo_t* cr = context.cairoContext();
    // The caller's path survives drawing text.
    cairo_path_t* path = cairo_has_current_point(cr) ? cairo_copy_path(cr) : nullptr;
    // cairo_save does not save the path, hence the copy above; the save only scopes the clip and
    // the source.
    cairo_save(cr);
    if (laid.visibleHeight >= 0) {
        PangoRectangle logical {};
        pango_layout_get_extents(laid.layout, nullptr, &logical);
        cairo_new_path(cr);
        // The clip starts at the logical x offset that alignment gives the lines and stops at the
        // visible height.
        cairo_rectangle(cr, origin.x + logical.x / pangoUnit, origin.y, logical.width / pangoUnit,
                        laid.visibleHeight);
        cairo_clip(cr);
    }
    // The text colour's alpha is scaled by the context's alpha.
    cairo_set_source_rgba(cr, m_color.red, m_color.green, m_color.blue, m_color.alpha * context.alpha());
    cairo_new_path(cr);
    // Pango draws the layout with its top-left corner at the current point.
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, laid.layout);
    cairo_restore(cr);
    // Clears whatever drawing left on the path, so only the caller's path is restored.
    cairo_new_path(cr);
    if (path) {
        cairo_append_path(cr, path);
        cairo_path_destroy(path);
    }
}

}  // namespace platform
