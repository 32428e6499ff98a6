// Images laid on whole pixels are copied and blended by the platform's own loops; every picture here is
// drawn twice, once that way and once by cairo alone, and the two must be the same bytes.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <random>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/PixelSpans.h"
#include "tests/support/SamePixels.h"

namespace {

using platform::Float;
using platform::GraphicsContext;
using platform::Image;
using platform::ImageContext;
using platform::Size;

using PixelFunction = std::function<std::uint32_t(int x, int y)>;

// Writes each pixel exactly as `pixel` returns it, so the values must already be premultiplied
// ARGB. The surface goes to Image::adoptingSurface and is never destroyed here.
std::shared_ptr<Image> imageOf(int width, int height, const PixelFunction& pixel, Float scale = 1) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            row[x] = pixel(x, y);
        }
    }
    // The bytes were written behind cairo's back, so cairo is told they changed.
    cairo_surface_mark_dirty(surface);
    return Image::adoptingSurface(surface, scale);
}

// Channels are scaled by alpha with integer division; alpha 128 and red 255 give a red of 128.
std::uint32_t premultiplied(std::uint32_t alpha, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return (alpha << 24) | ((red * alpha / 255) << 16) | ((green * alpha / 255) << 8) | (blue * alpha / 255);
}

// A picture whose rows are of every kind the spans tell apart: clear, opaque, opaque with soft ends,
// opaque runs broken by clear and half-covered pixels, and noise.
std::shared_ptr<Image> mixedImage(int width, int height, Float scale = 1) {
    // A fixed seed makes the same picture on each call. The generator is captured by reference, so
    // the values depend on the order in which imageOf visits the pixels, row by row.
    std::mt19937 random(7);
    return imageOf(
        width, height,
        [&](int x, int y) -> std::uint32_t {
            const std::uint32_t colour = random();
            const auto r = (colour >> 16) & 0xFF;
            const auto g = (colour >> 8) & 0xFF;
            const auto b = colour & 0xFF;
            // The row kind repeats every six rows, so a 48-row image has eight rows of each kind.
            switch (y % 6) {
                case 0:
                    return 0;
                case 1:
                    return premultiplied(255, r, g, b);
                case 2:
                    return premultiplied(
                        x < 3 || x >= width - 3 ? 40U * static_cast<std::uint32_t>(x % 4) : 255, r, g, b);
                case 3:
                    // Every seventh pixel is clear; of the others, every fifth is half covered at
                    // alpha 128.
                    return x % 7 == 0 ? 0 : premultiplied(x % 5 == 0 ? 128 : 255, r, g, b);
                case 4:
                    return x < width / 3 ? 0 : premultiplied(255, r, g, b);
                default:
                    // Noise rows draw a second random value for alpha, so every alpha from 0 to
                    // 255 can occur.
                    return premultiplied(static_cast<std::uint32_t>(random()) & 0xFF, r, g, b);
            }
        },
        scale);
}

std::shared_ptr<Image> opaqueImage(int width, int height, Float scale = 1) {
    std::mt19937 random(11);
    return imageOf(
        width, height, [&](int, int) { return 0xFF000000U | (random() & 0xFFFFFFU); }, scale);
}

// Translucent noise under everything drawn, so that blending shows.
void paintBackdrop(GraphicsContext& context) {
    // The target is flushed before its bytes are overwritten and marked dirty afterwards, so cairo
    // neither keeps stale state nor drops the new bytes. A fixed seed gives both drawings of a
    // case the same backdrop.
    cairo_surface_t* target = cairo_get_target(context.cairoContext());
    cairo_surface_flush(target);
    std::mt19937 random(3);
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    for (int y = 0; y < cairo_image_surface_get_height(target); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < cairo_image_surface_get_width(target); ++x) {
            // The top byte is the alpha, and the colour is premultiplied by it, so every backdrop
            // pixel is valid premultiplied ARGB.
            const auto colour = static_cast<std::uint32_t>(random());
            row[x] = premultiplied(colour >> 24, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
        }
    }
    cairo_surface_mark_dirty(target);
}

// Leaves the platform's pixel loops on whatever a test does.
class DirectCopies {
public:
    explicit DirectCopies(bool enabled) { GraphicsContext::setDirectPixelCopies(enabled); }
    ~DirectCopies() { GraphicsContext::setDirectPixelCopies(true); }
    DirectCopies(const DirectCopies&) = delete;
    DirectCopies& operator=(const DirectCopies&) = delete;
};

// The backdrop is painted before `draw` runs, and the switch holds until the picture has been
// taken with image().
std::shared_ptr<Image> drawn(Size size,
                             Float scale,
                             bool direct,
                             const std::function<void(GraphicsContext&)>& draw) {
    DirectCopies copies(direct);
    auto context = ImageContext::begin(size, false, scale);
    paintBackdrop(context->context());
    draw(context->context());
    return context->image();
}

TEST(PixelSpans, BlendingEveryAlphaOverEveryValueRoundsAsCairoDoes) {
    // Source alpha along x, destination value along y; the red channel is brighter than its alpha
    // allows, so that the sum is capped.
    auto source = imageOf(256, 256, [](int x, int y) {
        // The source alpha runs along x and the destination value along y, so all 65,536 pairs are
        // blended once.
        const auto a = static_cast<std::uint32_t>(x);
        const auto v = static_cast<std::uint32_t>(y);
        // Red is 255 at every alpha, above what premultiplying allows whenever alpha is below 255.
        // Green is a × v / 255 and blue is min(a, v), so both stay within the alpha.
        return (a << 24) | (0xFFU << 16) | ((a * v / 255) << 8) | std::min(a, v);
    });
    auto destination =
        imageOf(256, 256, [](int, int y) { return 0x01010101U * static_cast<std::uint32_t>(y); });
    auto draw = [&](bool direct) {
        DirectCopies copies(direct);
        auto context = ImageContext::begin({ 256, 256 }, false, 1);
        // The destination is drawn first, so the source is blended over it.
        context->context().drawImage(*destination, { 0, 0, 256, 256 });
        context->context().drawImage(*source, { 0, 0, 256, 256 });
        return context->image();
    };
    EXPECT_TRUE(lumaro::testing::samePixels(*draw(true), *draw(false)));
}

TEST(PixelSpans, PicturesAreTheSameWithAndWithoutThePlatformsLoops) {
    auto mixed = mixedImage(64, 48);
    auto opaque = opaqueImage(64, 48);
    auto fullWidth = opaqueImage(120, 90);
    struct Case {
        const char* name;
        Float scale;
        std::function<void(GraphicsContext&)> draw;
    };
    const Case cases[] = {
        { "at whole pixels", 1,
          [&](GraphicsContext& c) {
              c.drawImage(*mixed, { 3, 5, 64, 48 });
          } },
        { "resampled to another size", 1,
          [&](GraphicsContext& c) {
              c.drawImage(*mixed, { 7, 2, 90, 70 });
          } },
        { "at three pixels a point", 3,
          [&](GraphicsContext& c) {
              // At scale 3 an x of 10.2 points is 30.6 pixels, so the image lands off whole
              // pixels.
              c.drawImage(*mixed, { 10.2, 3, 80, 60 });
          } },
        { "hanging over every edge", 1,
          [&](GraphicsContext& c) {
              // The first image hangs off the left and top edges; the second reaches 154 across
              // and 108 down, past the 120 × 80 target.
              c.drawImage(*mixed, { -20, -9, 64, 48 });
              c.drawImage(*mixed, { 90, 60, 64, 48 });
          } },
        { "inside a clip on whole pixels", 1,
          [&](GraphicsContext& c) {
              c.clipToRect({ 10, 10, 30, 25 });
              c.drawImage(*mixed, { 3, 5, 64, 48 });
          } },
        { "inside a clip of two rectangles", 1,
          [&](GraphicsContext& c) {
              // Two separate rectangles make a clip that is not a single rectangle.
              cairo_t* cr = c.cairoContext();
              cairo_rectangle(cr, 0, 0, 30, 30);
              cairo_rectangle(cr, 50, 40, 40, 40);
              cairo_clip(cr);
              c.drawImage(*mixed, { 3, 5, 64, 48 });
              c.drawImage(*opaque, { 20, 30, 64, 48 });
          } },
        { "inside a clip off whole pixels", 1,
          [&](GraphicsContext& c) {
              // Clip edges at 10.5 and 10.25 leave partly covered pixels along the clip's border.
              c.clipToRect({ 10.5, 10.25, 30, 25 });
              c.drawImage(*opaque, { 3, 5, 64, 48 });
          } },
        { "inside a rounded clip", 1,
          [&](GraphicsContext& c) {
              c.clipToRoundedRect({ 5, 5, 60, 40 }, 12);
              c.drawImage(*opaque, { 3, 5, 64, 48 });
          } },
        { "at half alpha", 1,
          [&](GraphicsContext& c) {
              // The argument after the empty one is the alpha for the drawing, here 0.5.
              c.drawImage(*opaque, { 3, 5, 64, 48 }, {}, 0.5);
          } },
        { "multiplied", 1,
          [&](GraphicsContext& c) {
              c.setBlendMode(platform::BlendMode::multiply);
              c.drawImage(*opaque, { 3, 5, 64, 48 });
              c.drawImage(*mixed, { 30, 30, 64, 48 });
          } },
        { "rotated", 1,
          [&](GraphicsContext& c) {
              // A rotation of π / 12 takes the image off the pixel grid entirely.
              c.rotate(std::numbers::pi / 12);
              c.drawImage(*mixed, { 20, 0, 64, 48 });
          } },
        { "in a translucent group", 1,
          [&](GraphicsContext& c) {
              cairo_t* cr = c.cairoContext();
              // Both images are drawn into a group that is then painted at alpha 0.6, so they land
              // on an intermediate surface and not on the target.
              cairo_push_group(cr);
              c.drawImage(*mixed, { 3, 5, 64, 48 });
              c.drawImage(*opaque, { 40, 30, 64, 48 });
              cairo_pop_group_to_source(cr);
              cairo_paint_with_alpha(cr, 0.6);
          } },
        { "an opaque picture as wide as the target", 1,
          [&](GraphicsContext& c) {
              // The image is exactly as wide as the 120-pixel target and starts 10 rows above it.
              c.drawImage(*fullWidth, { 0, -10, 120, 90 });
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each side builds its own context and backdrop, so the two drawings share nothing but
        // `c.draw` and the images.
        EXPECT_TRUE(lumaro::testing::samePixels(*drawn({ 120, 80 }, c.scale, true, c.draw),
                                                *drawn({ 120, 80 }, c.scale, false, c.draw)));
    }
}

TEST(PixelSpans, OnlyPlainArgbPicturesHaveSpans) {
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    // An RGB24 surface gets no spans, and neither does a null surface.
    EXPECT_EQ(platform::PixelSpans::of(rgb), nullptr);
    cairo_surface_destroy(rgb);
    EXPECT_EQ(platform::PixelSpans::of(nullptr), nullptr);

    auto opaque = opaqueImage(4, 4);
    auto spans = platform::PixelSpans::of(opaque->cairoSurface());
    ASSERT_NE(spans, nullptr);
    EXPECT_TRUE(spans->opaque());
    // A second call gives back the very same pointer, not a new object.
    EXPECT_EQ(platform::PixelSpans::of(opaque->cairoSurface()), spans) << "found once, then kept";
    // The mixed image has clear rows, so its spans are not opaque.
    EXPECT_FALSE(platform::PixelSpans::of(mixedImage(8, 8)->cairoSurface())->opaque());
}

}  // namespace
