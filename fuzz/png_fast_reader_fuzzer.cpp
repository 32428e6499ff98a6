// PNG files: whatever the fast path decodes, libpng's path must decode to exactly the same bytes; any
// difference, or a file only the fast path takes, is a failure. Each input is tried as it is and with
// every chunk's CRC made right, so that changes inside chunks get past the checksums.
#include <cairo.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/graphics/PngFastReader.h"
#include "platform/graphics/PngReader.h"

namespace {

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t { bytes[0] } << 24 | std::uint32_t { bytes[1] } << 16 |
           std::uint32_t { bytes[2] } << 8 | bytes[3];
}

std::vector<std::uint8_t> withRightCrcs(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    std::size_t at = 8;
    while (out.size() >= 12 && at <= out.size() - 12) {
        const std::uint32_t length = bigEndian32(&out[at]);
        if (length > out.size() - at - 12) {
            break;
        }
        const auto crc = static_cast<std::uint32_t>(crc32(0, &out[at + 4], length + 4));
        for (int i = 0; i < 4; ++i) {
            out[at + 8 + length + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        at += std::size_t { length } + 12;
    }
    return out;
}

void check(std::span<const std::uint8_t> bytes) {
    cairo_surface_t* fast = platform::png_fast_reader::decode(bytes);
    if (fast == nullptr) {
        return;
    }
    cairo_surface_t* reference = platform::png_reader::decodeWithLibpng(bytes);
    if (reference == nullptr) {
        std::abort();
    }
    const int width = cairo_image_surface_get_width(reference);
    const int height = cairo_image_surface_get_height(reference);
    if (cairo_image_surface_get_width(fast) != width || cairo_image_surface_get_height(fast) != height) {
        std::abort();
    }
    for (int y = 0; y < height; ++y) {
        const auto rowOf = [y](cairo_surface_t* surface) {
            return cairo_image_surface_get_data(surface) +
                   static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
        };
        if (std::memcmp(rowOf(fast), rowOf(reference), static_cast<std::size_t>(width) * 4) != 0) {
            std::abort();
        }
    }
    cairo_surface_destroy(fast);
    cairo_surface_destroy(reference);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::span<const std::uint8_t> input(bytes, size);
    check(input);
    check(withRightCrcs(input));
    return 0;
}
