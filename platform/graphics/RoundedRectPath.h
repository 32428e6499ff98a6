#pragma once

#include <cairo.h>

#include "platform/graphics/Geometry.h"

namespace platform {

// Adds a rectangle with rounded corners to cairo's current path (a plain rectangle when the radius
// is zero; the radius never exceeds half the shorter side).
void addRoundedRectPath(cairo_t* cr, const Rect& rect, Float radius);

}  // namespace platform
