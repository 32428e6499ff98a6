#pragma once

#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/InkingTool.h"

namespace platform {

// One line drawn with a tool: the points the finger went through, in the canvas's coordinates.
struct Stroke {
    InkingTool tool;
    std::vector<Point> points;
    bool operator==(const Stroke&) const = default;
};

// What a canvas holds: its strokes, oldest first. A default drawing is empty.
struct Drawing {
    std::vector<Stroke> strokes;
    bool isEmpty() const { return strokes.empty(); }
    bool operator==(const Drawing&) const = default;
};

}  // namespace platform
