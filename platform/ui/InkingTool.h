#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {

// The kinds of ink a drawing tool lays down: a pen (solid), a pencil (slightly see-through) and a
// marker (half see-through, broad).
enum class InkType { pen, pencil, marker };

// A drawing tool: its ink, colour and width in points.
struct InkingTool {
    InkType inkType { InkType::pen };
    Color color { Color::blackColor() };
    Float width { 1 };
    bool operator==(const InkingTool&) const = default;
};

}  // namespace platform
