#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

// The blurred alpha shape of a rounded rectangle's shadow, at a pixel density. Shadows of one size,
// corner and blur look the same wherever they fall (a board of equal cards), so masks are kept in a
// small cache shared by every context and made once.
class ShadowMask {
public:
    // The mask of a `size` rectangle (points) with `cornerRadius`, blurred by `blurRadius` (a
    // gaussian of about half of it, in points), at `scale` pixels per point; none when too large.
    static std::shared_ptr<const ShadowMask> get(Size size,
                                                 Float cornerRadius,
                                                 Float blurRadius,
                                                 Float scale);

    ~ShadowMask();
    ShadowMask(const ShadowMask&) = delete;
    ShadowMask& operator=(const ShadowMask&) = delete;

    // An A8 surface in points (its device scale set), whose shape starts `margin()` points in.
    cairo_surface_t* surface() const { return m_surface; }
    Float margin() const { return m_margin; }

private:
    ShadowMask(int width, int height, int marginPixels, Float scale);

    std::vector<std::uint8_t> m_plane;
    cairo_surface_t* m_surface { nullptr };
    Float m_margin { 0 };
};

}  // namespace platform
