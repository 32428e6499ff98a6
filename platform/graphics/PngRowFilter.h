#pragma once

// Internal to the graphics code: one row of cairo's 32-bit pixels as the bytes of a PNG row with the
// "sub" filter, with vector instructions where the processor has them.

#include <cstddef>
#include <cstdint>

namespace platform::png_row_filter {

// Room past the row's end that `subFiltered` may write over (with bytes of no meaning).
constexpr std::size_t kSlackBytes = 16;

// Bytes per pixel of the PNG row: RGB when opaque, else RGBA.
constexpr std::size_t bytesPerPixel(bool opaque) {
    return opaque ? 3 : 4;
}

// The `width` native-endian premultiplied pixels as PNG bytes (RGB when `opaque`, else RGBA with the
// colours un-premultiplied, rounded to nearest), each byte less the byte of the pixel to its left, into
// `out`, which holds width * bytesPerPixel(opaque) + kSlackBytes bytes. No filter-type byte.
void subFiltered(const std::uint32_t* pixels, int width, bool opaque, std::uint8_t* out);

}  // namespace platform::png_row_filter
