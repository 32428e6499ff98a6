// An image resampled a part at a time: every part has the very pixels of cairo's whole resampled
// picture, and an image drawn partly off its target shows the same pixels as before.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageResampling.h"

namespace {

using platform::PixelRect;

// Pixels that change at every step in every channel (a smooth picture would hide rounding).
cairo_surface_t* busySurface(cairo_format_t format, int width, int height) {
    // Rows are written straight into cairo's buffer, so the surface is flushed first and marked
    // dirty once every row is done.
    cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // A fixed seed and a linear congruential step give the same picture on every run, so a failing
    // row is the same row on every run.
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        // Rows are reached through the stride and not width * 4, because cairo may pad each row.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525U + 1013904223U;
            // For ARGB32 the alpha is the seed's top byte, forced to 255 wherever x + y is a
            // multiple of 3, so opaque and translucent pixels sit next to each other; RGB24 always
            // gets 255.
            const std::uint32_t alpha =
                format == CAIRO_FORMAT_ARGB32 ? (seed >> 24) | ((x + y) % 3 == 0 ? 0xFF : 0) : 0xFF;
            // Every channel is scaled by the alpha, because cairo's 32-bit formats are
            // premultiplied and no channel may exceed its alpha; a channel of 200 at alpha 128
            // gives 200 * 128 / 255 = 100.
            auto premultiplied = [alpha](std::uint32_t c) { return (c & 0xFF) * alpha / 255; };
            row[x] = (alpha << 24) | (premultiplied(seed >> 16) << 16) | (premultiplied(seed >> 8) << 8) |
                     premultiplied(seed);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// cairo's own whole resampled picture: the good filter, the edges padded, the source operator.
cairo_surface_t* cairoWhole(cairo_surface_t* source, int width, int height) {
    const int sourceWidth = cairo_image_surface_get_width(source);
    const int sourceHeight = cairo_image_surface_get_height(source);
    cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(whole);
    // The scale maps the source onto the whole target, for example 1424 / 750 ≈ 1.899 across and
    // 2532 / 1334 ≈ 1.898 down, so the source-sized rectangle below covers every target pixel.
    cairo_scale(cr, static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // PAD repeats the edge pixels past the border, so the filter blends real pixels at the outer
    // rows and columns and not transparent black.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // SOURCE replaces the target's pixels instead of blending over them, so the result depends on
    // the source alone.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, 0, 0, sourceWidth, sourceHeight);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Flushed so that its bytes can be read directly.
    cairo_surface_flush(whole);
    return whole;
}

// The first row of `part` (of `whole`) whose bytes differ, or -1.
int firstDifferingRow(cairo_surface_t* whole, cairo_surface_t* part, const PixelRect& at) {
    // Only `part` is flushed here; `whole` must already be flushed by its caller, as cairoWhole
    // does. Both surfaces must use 4 bytes a pixel, and `at` must lie inside `whole`.
    cairo_surface_flush(part);
    for (int y = 0; y < at.height; ++y) {
        // The expected row starts `at.y` rows down and `at.x` pixels across in `whole`, while the
        // part's rows start at its own origin.
        const unsigned char* expected =
            cairo_image_surface_get_data(whole) +
            static_cast<std::ptrdiff_t>(y + at.y) * cairo_image_surface_get_stride(whole) +
            static_cast<std::ptrdiff_t>(at.x) * 4;
        const unsigned char* actual = cairo_image_surface_get_data(part) +
                                      static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(part);
        // Only width * 4 bytes are compared, so the padding at the end of each row is ignored.
        if (std::memcmp(expected, actual, static_cast<std::size_t>(at.width) * 4) != 0) {
            return y;
        }
    }
    return -1;
}

TEST(ImageResampling, EveryPartHasThePixelsOfCairosWholePicture) {
    struct Case {
        const char* what;
        cairo_format_t format;
        int sourceWidth, sourceHeight, width, height;
        PixelRect part;
    };
    const Case cases[] = {
        { "the board's background on a tall phone, its middle",
          CAIRO_FORMAT_ARGB32,
          750,
          1334,
          1424,
          2532,
          { 127, 0, 1170, 2532 } },
        { "the whole picture", CAIRO_FORMAT_ARGB32, 750, 1334, 1424, 2532, { 0, 0, 1424, 2532 } },
        { "a corner away from every edge", CAIRO_FORMAT_ARGB32, 75, 133, 143, 251, { 31, 17, 60, 90 } },
        { "an edge row and column", CAIRO_FORMAT_ARGB32, 75, 133, 143, 251, { 142, 0, 1, 251 } },
        { "one side only scaled", CAIRO_FORMAT_ARGB32, 75, 133, 75, 200, { 5, 7, 60, 150 } },
        { "a little smaller", CAIRO_FORMAT_ARGB32, 100, 100, 80, 77, { 3, 3, 70, 70 } },
        { "without alpha", CAIRO_FORMAT_RGB24, 75, 133, 171, 301, { 20, 1, 100, 299 } },
        { "odd sizes", CAIRO_FORMAT_ARGB32, 33, 17, 1023, 997, { 511, 400, 512, 597 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cairo_surface_t* source = busySurface(c.format, c.sourceWidth, c.sourceHeight);
        // Every case must take the path that resamples in parts, or the comparison below would
        // test some other path.
        ASSERT_TRUE(platform::image_resampling::resamplesInParts(source, c.width, c.height));
        cairo_surface_t* whole = cairoWhole(source, c.width, c.height);
        // The part is asked for with the full target size and the rectangle wanted, and it comes
        // back only as large as that rectangle.
        cairo_surface_t* part = platform::image_resampling::resamplePart(source, c.width, c.height, c.part);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(cairo_image_surface_get_width(part), c.part.width);
        EXPECT_EQ(cairo_image_surface_get_height(part), c.part.height);
        EXPECT_EQ(firstDifferingRow(whole, part, c.part), -1);
        cairo_surface_destroy(part);
        cairo_surface_destroy(whole);
        cairo_surface_destroy(source);
    }
}

TEST(ImageResampling, OnlySizesWhereNeighboursAreBlendedAreMadeInParts) {
    cairo_surface_t* source = busySurface(CAIRO_FORMAT_ARGB32, 100, 100);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, 100, 100);
    // On the 100-pixel source, a width of 76 is still made in parts and a width of 75 is not.
    EXPECT_TRUE(platform::image_resampling::resamplesInParts(source, 76, 1000));
    EXPECT_FALSE(platform::image_resampling::resamplesInParts(source, 75, 1000)) << "a box filter from here";
    // Shrinking the height to half rules out parts even though the width is enlarged tenfold.
    EXPECT_FALSE(platform::image_resampling::resamplesInParts(source, 1000, 50));
    EXPECT_FALSE(platform::image_resampling::resamplesInParts(source, 100, 100)) << "not resampled at all";
    // An A8 mask is never made in parts, even when it is simply enlarged.
    EXPECT_FALSE(platform::image_resampling::resamplesInParts(mask, 200, 200));
    cairo_surface_destroy(mask);
    cairo_surface_destroy(source);
}

// An opaque image wider than the picture it is drawn into, as an aspect fill lays it: the picture
// equals one drawn from cairo's whole resampled copy the first time (resampled straight into the
// picture), the second (a copy of the part that shows is kept) and once it has moved out of that part
// (the whole copy is kept).
TEST(ImageResampling, AnImageDrawnPartlyOffThePictureShowsTheSamePixels) {
    cairo_surface_t* busy = busySurface(CAIRO_FORMAT_RGB24, 75, 133);
    // The test's own reference to `busy` is released on the next line, and the image is still
    // drawn after that.
    auto image = platform::Image::fromSurface(busy, 1);
    cairo_surface_destroy(busy);
    ASSERT_TRUE(image && image->isOpaque());
    // The image is laid 143 wide from x = -13 + shift inside a picture 117 wide, so it hangs 13 -
    // shift over the left edge and 13 + shift over the right.
    const platform::Size size { 117, 253 };
    const int width = 143;
    const int height = 253;
    // In image columns the visible span is 13 - shift to 130 - shift: shift 7 shows 6–123, and
    // shift 3 shows 10–127, which reaches past column 123 and so leaves the part kept after shift
    // 7.
    for (int shift : { 0, 7, 3 }) {
        SCOPED_TRACE(shift);
        const platform::Rect target { static_cast<double>(-13 + shift), 0, static_cast<double>(width),
                                      static_cast<double>(height) };
        auto drawn = platform::ImageContext::begin(size, false, 1);
        drawn->context().drawImage(*image, target, platform::ContentMode::scaleToFill, 1);
        auto picture = platform::ImageContext::finish(std::move(drawn));

        cairo_surface_t* whole = cairoWhole(image->cairoSurface(), width, height);
        cairo_surface_t* reference = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 117, 253);
        cairo_t* cr = cairo_create(reference);
        // The reference paints cairo's whole copy at the same offset, so only the 117 columns that
        // show take part in the comparison.
        cairo_set_source_surface(cr, whole, -13 + shift, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        EXPECT_EQ(firstDifferingRow(reference, picture->cairoSurface(), { 0, 0, 117, 253 }), -1);
        cairo_surface_destroy(reference);
        cairo_surface_destroy(whole);
    }
    PixelRect held;
    // A one-pixel rectangle at the origin is asked for, and `held` reports how much of the picture
    // the image is keeping.
    cairo_surface_t* kept = image->surfaceScaledTo(width, height, { 0, 0, 1, 1 }, held);
    EXPECT_EQ(held.width, width) << "once moved, the whole picture is kept";
    cairo_surface_destroy(kept);
}

}  // namespace
