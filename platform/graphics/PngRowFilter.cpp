#include "platform/graphics/PngRowFilter.h"

#include <immintrin.h>

namespace platform::png_row_filter {

namespace {

// The PNG bytes of the pixels [from, width), each less the pixel to its left (none left of the first).
void subFilteredFrom(const std::uint32_t* pixels, int from, int width, bool opaque, std::uint8_t* out) {
    std::uint32_t left[4] = { 0, 0, 0, 0 };
    const std::size_t step = bytesPerPixel(opaque);
    for (int x = from > 0 ? from - 1 : 0; x < width; ++x) {
        const std::uint32_t pixel = pixels[x];
        const std::uint32_t alpha = opaque ? 0xff : pixel >> 24;
        std::uint32_t red = (pixel >> 16) & 0xff;
        std::uint32_t green = (pixel >> 8) & 0xff;
        std::uint32_t blue = pixel & 0xff;
        if (alpha == 0) {
            red = green = blue = 0;
        } else if (alpha != 0xff) {
            red = (red * 255 + alpha / 2) / alpha;
            green = (green * 255 + alpha / 2) / alpha;
            blue = (blue * 255 + alpha / 2) / alpha;
        }
        const std::uint32_t bytes[4] = { red, green, blue, alpha };
        if (x >= from) {
            std::uint8_t* at = out + static_cast<std::size_t>(x) * step;
            for (std::size_t i = 0; i < step; ++i) {
                at[i] = static_cast<std::uint8_t>(bytes[i] - left[i]);
            }
        }
        for (std::size_t i = 0; i < 4; ++i) {
            left[i] = bytes[i];
        }
    }
}

// Opaque pixels four at a time: the byte differences of each pixel and the one to its left (the same
// as the differences of their R, G, B bytes), then R, G, B picked out of each; 16 bytes are stored for
// 12 written.
__attribute__((target("ssse3"))) int subFilteredOpaqueWide(const std::uint32_t* pixels,
                                                           int width,
                                                           std::uint8_t* out) {
    const __m128i pick = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        const __m128i left = x == 0 ? _mm_slli_si128(current, 4)
                                    : _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x - 1));
        const __m128i rgb = _mm_shuffle_epi8(_mm_sub_epi8(current, left), pick);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(x) * 3), rgb);
    }
    return x;
}

}  // namespace

void subFiltered(const std::uint32_t* pixels, int width, bool opaque, std::uint8_t* out) {
    static const bool wide = __builtin_cpu_supports("ssse3") != 0;
    const int done = opaque && wide ? subFilteredOpaqueWide(pixels, width, out) : 0;
    if (done < width) {
        subFilteredFrom(pixels, done, width, opaque, out);
    }
}

}  // namespace platform::png_row_filter
