/*
 * Sizes the device's screen to fit the window once in fit(), then maps positions through the
 * resulting destination rectangle in both directions. screenPoint() rejects positions in the bars
 * and hands the rest to clampedScreenPoint(), and windowPosition() runs the same scaling the other
 * way.
 */
#include "platform/host/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace platform {

Letterbox Letterbox::fit(Size screenSize, Size windowSize) {
    Letterbox box;
    box.screenSize = screenSize;
    // Any non-positive size returns with destination left at its default, which the mappings below
    // treat as nothing shown.
    if (screenSize.width <= 0 || screenSize.height <= 0 || windowSize.width <= 0 || windowSize.height <= 0) {
        return box;
    }
    // The smaller factor wins. A 390×844 screen in an 800×600 window gives min(2.05, 0.711) =
    // 0.711, so the result is 277×600 at x = floor(523 / 2) = 261, y = 0.
    Float factor = std::min(windowSize.width / screenSize.width, windowSize.height / screenSize.height);
    // The floor of 1 keeps a tiny window from giving a zero-sized destination.
    Float width = std::max<Float>(1, std::round(screenSize.width * factor));
    Float height = std::max<Float>(1, std::round(screenSize.height * factor));
    Float x = std::floor((windowSize.width - width) / 2);
    Float y = std::floor((windowSize.height - height) / 2);
    box.destination = { x, y, width, height };
    return box;
}

std::optional<Point> Letterbox::screenPoint(Point windowPosition) const {
    if (destination.isEmpty()) {
        return std::nullopt;
    }
    // Right and bottom edges are exclusive, so a position exactly on maxX or maxY lies in the bar.
    if (windowPosition.x < destination.minX() || windowPosition.x >= destination.maxX() ||
        windowPosition.y < destination.minY() || windowPosition.y >= destination.maxY()) {
        return std::nullopt;
    }
    return clampedScreenPoint(windowPosition);
}

Point Letterbox::clampedScreenPoint(Point windowPosition) const {
    if (destination.isEmpty()) {
        return {};
    }
    // With destination x 261, width 277 and a screen 390 wide, window x 400 gives 139 × 390 / 277
    // ≈ 195.7.
    Float x = (windowPosition.x - destination.minX()) * screenSize.width / destination.width();
    Float y = (windowPosition.y - destination.minY()) * screenSize.height / destination.height();
    return { std::clamp<Float>(x, 0, screenSize.width), std::clamp<Float>(y, 0, screenSize.height) };
}

Point Letterbox::windowPosition(Point screenPoint) const {
    // A zero screen size would divide by zero below, so the destination's origin is answered
    // instead.
    if (screenSize.width <= 0 || screenSize.height <= 0) {
        return destination.origin;
    }
    return { destination.minX() + screenPoint.x * destination.width() / screenSize.width,
             destination.minY() + screenPoint.y * destination.height() / screenSize.height };
}

}  // namespace platform
