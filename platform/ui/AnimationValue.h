#pragma once

#include <variant>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {

// A value that an animation moves a layer property through: a number (opacity, scale), a point
// (position), a rectangle (bounds), a colour or a transform.
using AnimationValue = std::variant<double, Point, Rect, Color, AffineTransform>;

// The value `fraction` of the way from `from` to `to` (fractions outside 0 to 1 extrapolate).
// Colours are mixed with premultiplied alpha. Transforms are interpolated through their scale,
// rotation (the shorter way) and translation. Values of different kinds jump to `to` half-way.
AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double fraction);

}  // namespace platform
