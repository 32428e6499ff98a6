/*
 * Builds a rounded-rectangle outline on a cairo path from four quarter arcs, clockwise from the
 * top-right corner, with cairo joining each arc to the next by a straight side.
 */
#include "platform/graphics/RoundedRectPath.h"

#include <algorithm>
#include <numbers>

namespace platform {

void addRoundedRectPath(cairo_t* cr, const Rect& rect, Float radius) {
    Float x = rect.minX();
    Float y = rect.minY();
    Float w = rect.maxX() - x;
    Float h = rect.maxY() - y;
    // The radius is capped so opposite arcs never overlap: a 10 x 4 rect asking for radius 5 gets
    // r = 2, a capsule.
    Float r = std::clamp(radius, Float { 0 }, std::min(w, h) / 2);
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    constexpr Float quarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -quarter, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, quarter);
    cairo_arc(cr, x + r, y + h - r, r, quarter, 2 * quarter);
    cairo_arc(cr, x + r, y + r, r, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

}  // namespace platform
