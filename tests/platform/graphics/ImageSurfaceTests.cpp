/*
 * Checks that surfaces from image_surface::create behave like cairo image surfaces of the same
 * format and size. Each test draws the same scene with drawScene on one of ours and one of
 * cairo's, then compares the bytes row by row or as one block. Ours must also have cairo's stride.
 * One test keeps a surface alive through a second reference and uses isMapped to check that its
 * pixels are released only when the last reference goes. Sizes that cairo refuses must come back
 * as error surfaces.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/graphics/ImageSurface.h"
#include "tests/support/MemoryMapping.h"

namespace image_surface = platform::image_surface;

namespace {

// Shapes that reach the edges and mix operators, so that any difference of stride or of the start of
// the pixels shows.
void drawScene(cairo_surface_t* surface) {
    cairo_t* cr = cairo_create(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.9, 0.7);
    // An angle of 6.3 is just over 2π, so the circle closes.
    cairo_arc(cr, width / 2.0, height / 2.0, height / 3.0, 0, 6.3);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 0.5, 0);
    // The 3.5-pixel strip ends on the right edge and starts half way through a column, so the last
    // columns get both partly and fully covered pixels.
    cairo_rectangle(cr, width - 3.5, 0, 3.5, height);
    // A bottom strip of 1.25 rows leaves the row above it partly covered.
    cairo_rectangle(cr, 0, height - 1.25, width, 1.25);
    cairo_fill(cr);
    // CLEAR zeroes a rectangle starting at (1, 1), so fully transparent pixels appear next to
    // drawn ones.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, 1, 1, width / 4.0, height / 5.0);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Flushed so that the tests can read the bytes directly.
    cairo_surface_flush(surface);
}

}  // namespace

TEST(ImageSurface, DrawsAndReadsBackLikeCairosOwnSurfaces) {
    struct Case {
        cairo_format_t format;
        int width;
        int height;
    };
    // Large enough for huge pages (odd widths, where the stride has padding), and one small.
    const Case cases[] = {
        { CAIRO_FORMAT_ARGB32, 1171, 611 },
        { CAIRO_FORMAT_RGB24, 999, 700 },
        { CAIRO_FORMAT_A8, 1501, 1013 },
        { CAIRO_FORMAT_ARGB32, 37, 21 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << "x" << c.height);
        cairo_surface_t* ours = image_surface::create(c.format, c.width, c.height);
        cairo_surface_t* theirs = cairo_image_surface_create(c.format, c.width, c.height);
        ASSERT_EQ(cairo_surface_status(ours), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_format(ours), c.format);
        EXPECT_EQ(cairo_image_surface_get_width(ours), c.width);
        EXPECT_EQ(cairo_image_surface_get_height(ours), c.height);
        // The stride is taken from cairo's surface; ours must equal it, so that one offset reaches
        // the same row in both.
        const int stride = cairo_image_surface_get_stride(theirs);
        ASSERT_EQ(cairo_image_surface_get_stride(ours), stride);
        drawScene(ours);
        drawScene(theirs);
        // Whole rows are compared, padding included.
        for (int y = 0; y < c.height; ++y) {
            const unsigned char* a =
                cairo_image_surface_get_data(ours) + static_cast<std::ptrdiff_t>(y) * stride;
            const unsigned char* b =
                cairo_image_surface_get_data(theirs) + static_cast<std::ptrdiff_t>(y) * stride;
            ASSERT_EQ(std::memcmp(a, b, static_cast<std::size_t>(stride)), 0) << "row " << y;
        }
        cairo_surface_destroy(ours);
        cairo_surface_destroy(theirs);
    }
}

// The way an image is scaled to the screen: the source operator over the whole surface.
TEST(ImageSurface, SurfaceWrittenWholeByAScaledPaintEqualsCairosOwn) {
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
    drawScene(source);
    auto scaleInto = [&](cairo_surface_t* target) {
        cairo_t* cr = cairo_create(target);
        // The scale is 1170 / 750 = 1.56 across and 2532 / 1334 ≈ 1.898 down, so the 750 × 1334
        // rectangle maps onto the whole target.
        cairo_scale(cr, 1170.0 / 750, 2532.0 / 1334);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        // SOURCE over a rectangle that maps onto the whole target writes every pixel, which is the
        // case this test gives the writtenWhole surface.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr, 0, 0, 750, 1334);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
    };
    cairo_surface_t* ours =
        image_surface::create(CAIRO_FORMAT_ARGB32, 1170, 2532, image_surface::Contents::writtenWhole);
    cairo_surface_t* theirs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1170, 2532);
    scaleInto(ours);
    scaleInto(theirs);
    // The buffers are compared as one block of stride × 2532 bytes.
    const auto bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(theirs)) * 2532;
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(ours), cairo_image_surface_get_data(theirs), bytes),
              0);
    cairo_surface_destroy(ours);
    cairo_surface_destroy(theirs);
    cairo_surface_destroy(source);
}

// Surfaces written whole of a few hundred kilobytes share chunks of huge pages: each keeps its own
// pixels, drawn as on cairo's own surfaces.
TEST(ImageSurface, SurfacesWrittenWholeSideBySideKeepTheirOwnPixels) {
    // 840 × 210 at 4 bytes a pixel is 705,600 bytes. That size is listed twice, so two equal
    // surfaces are made one after the other.
    const int sizes[][2] = { { 840, 210 }, { 600, 150 }, { 990, 330 }, { 840, 210 } };
    std::vector<cairo_surface_t*> ours;
    std::vector<cairo_surface_t*> theirs;
    for (const auto& size : sizes) {
        for (auto* list : { &ours, &theirs }) {
            cairo_surface_t* surface =
                list == &ours ? image_surface::create(CAIRO_FORMAT_ARGB32, size[0], size[1],
                                                      image_surface::Contents::writtenWhole)
                              : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size[0], size[1]);
            ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
            cairo_t* cr = cairo_create(surface);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            // `list->size()` is the new surface's index in its own list, so ours[i] and theirs[i]
            // get the same backdrop (red 0, 0.1, 0.2, 0.3) and each differs from its neighbours.
            cairo_set_source_rgba(cr, 0.1 * static_cast<double>(list->size()), 0.3, 0.6, 0.8);
            cairo_paint(cr);
            cairo_destroy(cr);
            drawScene(surface);
            list->push_back(surface);
        }
    }
    // The comparison starts only once all the surfaces exist and are drawn, so a later surface
    // writing over an earlier one's pixels would show here.
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const int stride = cairo_image_surface_get_stride(theirs[i]);
        ASSERT_EQ(cairo_image_surface_get_stride(ours[i]), stride);
        EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(ours[i]), cairo_image_surface_get_data(theirs[i]),
                              static_cast<std::size_t>(stride) *
                                  static_cast<std::size_t>(cairo_image_surface_get_height(ours[i]))),
                  0)
            << "surface " << i;
        cairo_surface_destroy(ours[i]);
        cairo_surface_destroy(theirs[i]);
    }
}

TEST(ImageSurface, PixelsLiveUntilTheLastReferenceGoes) {
    for (auto contents : { image_surface::Contents::cleared, image_surface::Contents::writtenWhole }) {
        cairo_surface_t* surface = image_surface::create(CAIRO_FORMAT_ARGB32, 1170, 2532, contents);
        ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const std::size_t length = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * 2532;
        // A second reference is taken before the first is dropped, so the surface's pixels must
        // outlive `surface`.
        cairo_surface_t* kept = cairo_surface_reference(surface);
        cairo_surface_destroy(surface);
        // The pointer and length were taken before the drop, so this checks the very memory the
        // surface was handed.
        EXPECT_TRUE(lumaro::testing::isMapped(data, length));
        // Drawn through the remaining reference after the first one went.
        drawScene(kept);
        cairo_surface_destroy(kept);
        // `data` is not read again after the last destroy; only whether its range is still mapped
        // is asked.
        EXPECT_FALSE(lumaro::testing::isMapped(data, length))
            << "released to the system with the last reference";
    }
}

TEST(ImageSurface, RefusesWhatCairoRefuses) {
    // Negative sides and a 40000 × 40000 surface, whose pixels at 4 bytes each come to 6.4 billion
    // bytes. Each must give an error status, and the result is destroyed all the same.
    for (auto [width, height] : { std::pair { -1, 10 }, std::pair { 10, -1 }, std::pair { 40000, 40000 } }) {
        cairo_surface_t* surface = image_surface::create(CAIRO_FORMAT_ARGB32, width, height);
        EXPECT_NE(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
    }
}
