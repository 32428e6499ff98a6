#pragma once

#include <optional>

#include "platform/graphics/Geometry.h"

namespace platform {

// Where the device's screen stands inside the host window: as large as the window allows with the
// screen's aspect kept, centred, the rest left as bars. Maps window positions to screen points and
// back. The window's size may be in any unit (window coordinates or drawable pixels); positions
// given to the mapping are in the same unit.
struct Letterbox {
    // The screen's size in points.
    Size screenSize;
    // Where the screen is drawn in the window: whole units, centred.
    Rect destination;

    static Letterbox fit(Size screenSize, Size windowSize);

    // The screen point under a window position; none in the bars or when nothing is shown.
    std::optional<Point> screenPoint(Point windowPosition) const;
    // The same, with positions in the bars moved to the nearest screen edge (a drag that leaves the
    // screen keeps its finger on the edge).
    Point clampedScreenPoint(Point windowPosition) const;
    // The window position of a screen point.
    Point windowPosition(Point screenPoint) const;
};

}  // namespace platform
