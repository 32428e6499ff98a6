/*
 * Places content of a given size inside bounds for each content mode: stretched to the bounds,
 * scaled uniformly to fit or fill, or kept at its own size and pinned to the centre, an edge or a
 * corner.
 */
#include "platform/graphics/ContentMode.h"

#include <algorithm>

namespace platform {

Rect contentRect(ContentMode mode, Size content, const Rect& bounds) {
    const Float w = content.width;
    const Float h = content.height;
    switch (mode) {
        case ContentMode::scaleToFill:
        case ContentMode::redraw:
            return bounds;
        case ContentMode::scaleAspectFit:
        case ContentMode::scaleAspectFill: {
            // Content with no area cannot be scaled, so it becomes an empty rectangle at the
            // centre of the bounds.
            if (w <= 0 || h <= 0) {
                return { bounds.center(), Size {} };
            }
            Float sx = bounds.width() / w;
            Float sy = bounds.height() / h;
            // Fit takes the smaller ratio, fill the larger: content 50x50 in bounds 200x100 gives
            // 2 or 4, so 100x100 centred inside, or 200x200 reaching 50 points above and below.
            Float s = mode == ContentMode::scaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            Size scaled { w * s, h * s };
            return { bounds.midX() - scaled.width / 2, bounds.midY() - scaled.height / 2, scaled.width,
                     scaled.height };
        }
        case ContentMode::center:
            return { bounds.midX() - w / 2, bounds.midY() - h / 2, w, h };
        case ContentMode::top:
            return { bounds.midX() - w / 2, bounds.minY(), w, h };
        case ContentMode::bottom:
            return { bounds.midX() - w / 2, bounds.maxY() - h, w, h };
        case ContentMode::left:
            return { bounds.minX(), bounds.midY() - h / 2, w, h };
        case ContentMode::right:
            return { bounds.maxX() - w, bounds.midY() - h / 2, w, h };
        case ContentMode::topLeft:
            return { bounds.minX(), bounds.minY(), w, h };
        case ContentMode::topRight:
            return { bounds.maxX() - w, bounds.minY(), w, h };
        case ContentMode::bottomLeft:
            return { bounds.minX(), bounds.maxY() - h, w, h };
        case ContentMode::bottomRight:
            return { bounds.maxX() - w, bounds.maxY() - h, w, h };
    }
    // Reached only for a value outside the enumerators, which falls back to filling the bounds.
    return bounds;
}

}  // namespace platform
