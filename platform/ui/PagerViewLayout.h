#pragma once

#include "platform/graphics/Geometry.h"

namespace platform {

// How the carousel sizes and spaces its items: an item size (zero: the carousel's own size) and the
// gap between two neighbouring items.
struct PagerViewLayout {
    Size itemSize;
    Float itemSpacing { 0 };

    bool operator==(const PagerViewLayout&) const = default;
};

}  // namespace platform
