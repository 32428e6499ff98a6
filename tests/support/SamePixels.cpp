/*
 * Compares two images through their cairo surfaces: sizes first, then each row with one memcmp,
 * scanning a row pixel by pixel only when it differs. The failure message gives how many pixels
 * differ and the position and raw 32-bit values of the first one found, scanning rows top to
 * bottom.
 */
#include "tests/support/SamePixels.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <sstream>

namespace lumaro::testing {

::testing::AssertionResult samePixels(const platform::Image& actual, const platform::Image& expected) {
    const int width = actual.pixelWidth();
    const int height = actual.pixelHeight();
    if (width != expected.pixelWidth() || height != expected.pixelHeight()) {
        return ::testing::AssertionFailure() << "sizes differ: " << width << " x " << height << " against "
                                             << expected.pixelWidth() << " x " << expected.pixelHeight();
    }
    cairo_surface_t* a = actual.cairoSurface();
    cairo_surface_t* b = expected.cairoSurface();
    // Flushing makes cairo finish any pending drawing into the surface memory before its bytes are
    // read directly.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    std::size_t differing = 0;
    std::ostringstream first;
    for (int y = 0; y < height; ++y) {
        // A row starts at data plus y times the stride, which may exceed width times four bytes;
        // bytes past the width are never compared.
        const auto* rowA = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) +
                                                                  static_cast<std::ptrdiff_t>(y) *
                                                                      cairo_image_surface_get_stride(a));
        const auto* rowB = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b) +
                                                                  static_cast<std::ptrdiff_t>(y) *
                                                                      cairo_image_surface_get_stride(b));
        if (std::memcmp(rowA, rowB, static_cast<std::size_t>(width) * sizeof(std::uint32_t)) == 0) {
            continue;
        }
        for (int x = 0; x < width; ++x) {
            if (rowA[x] != rowB[x]) {
                // Post-increment, so only the pixel met while the count was 0 is described: with
                // differences at (3, 0) and (5, 2) the message names (3, 0) and counts 2.
                if (differing++ == 0) {
                    first << std::hex << "first at (" << std::dec << x << ", " << y << "): 0x" << std::hex
                          << rowA[x] << " against 0x" << rowB[x];
                }
            }
        }
    }
    if (differing == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << differing << " pixels differ, " << first.str();
}

}  // namespace lumaro::testing
