#pragma once

#include "platform/graphics/Geometry.h"

namespace platform {

// How content of one size is laid into a rectangle of another, as views place their images.
enum class ContentMode {
    scaleToFill,
    scaleAspectFit,
    scaleAspectFill,
    redraw,  // drawn as scaleToFill
    center,
    top,
    bottom,
    left,
    right,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
};

// The rectangle that content of `contentSize` occupies inside `bounds` under `mode`. It may reach
// beyond `bounds` (aspect fill, or content larger than the bounds); clipping is the caller's choice.
Rect contentRect(ContentMode mode, Size contentSize, const Rect& bounds);

}  // namespace platform
