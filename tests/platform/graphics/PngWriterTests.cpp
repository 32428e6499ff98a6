/*
 * Round-trips painted ARGB32 surfaces through encodePng and Image::fromData, checking the PNG
 * colour type, the decoded size and every pixel byte. Pictures range from one pixel to 1170x2532,
 * opaque or with alpha, smooth or noisy, so that large strip-compressed images and rows of a few
 * pixels are both exercised. Opaque pictures must come back exactly. Those with alpha may differ
 * by one per byte, from the rounding in premultiplying.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodecs.h"

namespace {

struct Picture {
    int width;
    int height;
    bool opaque;
    bool noisy;  // random pixels, which deflate cannot shrink
};

// Premultiplied pixels: smooth bands, with random ones where `noisy`; alphas of every value when not
// opaque.
cairo_surface_t* paint(const Picture& picture) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // A fixed-seed linear congruential generator, so every run paints the same pixels. Bits 8-15,
    // 16-23 and 24-31 of each new state give red, green and blue.
    std::uint32_t seed = 12345;
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            seed = seed * 1664525 + 1013904223;
            const std::uint32_t random = seed >> 8;
            // Without `opaque`, alpha cycles 0..255 along diagonals, so every alpha value appears.
            // Channels are then premultiplied with truncation: at x+y=300 alpha is 44, and a red
            // of 200 becomes 200*44/255 = 34.
            std::uint32_t alpha = picture.opaque ? 255 : (x + y) % 256;
            std::uint32_t red = picture.noisy ? random & 0xff : (y / 7) % 256;
            std::uint32_t green = picture.noisy ? (random >> 8) & 0xff : (x / 3) % 256;
            std::uint32_t blue = picture.noisy ? (random >> 16) & 0xff : 200;
            row[x] =
                alpha << 24 | (red * alpha / 255) << 16 | (green * alpha / 255) << 8 | (blue * alpha / 255);
        }
    }
    // The pixels were written through the data pointer, so cairo must be told the surface changed
    // before it is read.
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

// Large pictures are compressed in strips side by side; every strip's rows must come back.
TEST(PngWriter, PicturesDecodeToTheirOwnPixels) {
    const Picture pictures[] = {
        { 1, 1, true, false },
        { 3, 5, false, true },
        { 1171, 611, true, true },
        { 1001, 700, false, true },
        { 1170, 2532, true, false },
        { 257, 1031, false, false },
        // Opaque rows a few pixels long, which end before or inside a group of four
        { 2, 3, true, true },
        { 4, 2, true, true },
        { 7, 2, true, true },
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(testing::Message()
                     << picture.width << "x" << picture.height << (picture.opaque ? " opaque" : " with alpha")
                     << (picture.noisy ? " noisy" : " smooth"));
        cairo_surface_t* surface = paint(picture);
        const auto png = platform::image_codecs::encodePng(surface);
        ASSERT_TRUE(png.has_value());
        // 33 bytes is the 8-byte signature plus the whole IHDR chunk. Byte 25 is IHDR's colour
        // type: 2 for RGB without alpha, 6 for RGBA.
        ASSERT_GT(png->size(), 33U);
        EXPECT_EQ((*png)[25], picture.opaque ? 2 : 6) << "colour type";
        const auto decoded = platform::Image::fromData(*png);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->pixelWidth(), picture.width);
        ASSERT_EQ(decoded->pixelHeight(), picture.height);
        cairo_surface_t* back = decoded->cairoSurface();
        const unsigned char* a = cairo_image_surface_get_data(surface);
        const unsigned char* b = cairo_image_surface_get_data(back);
        const int strideA = cairo_image_surface_get_stride(surface);
        const int strideB = cairo_image_surface_get_stride(back);
        int worst = 0;
        for (int y = 0; y < picture.height; ++y) {
            // Only width*4 bytes per row are compared, each surface indexed by its own stride.
            for (int x = 0; x < picture.width * 4; ++x) {
                // Colours lose at most one step to un-premultiplying and premultiplying again.
                worst = std::max(worst, std::abs(a[y * strideA + x] - b[y * strideB + x]));
            }
        }
        // Opaque pixels never go through un-premultiplying, so no rounding step is tolerated for
        // them.
        EXPECT_LE(worst, picture.opaque ? 0 : 1);
        cairo_surface_destroy(surface);
    }
}
