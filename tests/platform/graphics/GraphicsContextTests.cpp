/*
 * Checks GraphicsContext drawing by rendering small scenes into offscreen ImageContexts and
 * reading back pixels, mostly as alpha at a point. The tests cover line caps, zero-length
 * segments, alpha and blend modes, save and restore, image content modes, shadow blur and its mask
 * cache. They also check that a one-off fill does not disturb a path being built. strokeSegment
 * and alphaAtPoint convert between points and pixels, so every check is written in points whatever
 * the scale.
 */
#include <gtest/gtest.h>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"

using platform::BlendMode;
using platform::Color;
using platform::ContentMode;
using platform::Image;
using platform::ImageContext;
using platform::LineCap;
using platform::Point;
using platform::Rect;
using platform::Shadow;

namespace {

// A horizontal 10-point stroke from x 20 to x 30 at y 10, 6 points wide, in a 50 x 20 context.
std::shared_ptr<Image> strokeSegment(LineCap cap, Point from = { 20, 10 }, Point to = { 30, 10 }) {
    // At scale 2 the 50 x 20 point context is 100 x 40 pixels; callers sample it in points through
    // alphaAtPoint.
    auto context = ImageContext::begin({ 50, 20 }, false, 2);
    auto& g = context->context();
    g.setLineCap(cap);
    g.setLineWidth(6);
    g.setStrokeColor(Color::redColor());
    g.moveTo(from);
    g.addLineTo(to);
    g.strokePath();
    return context->image();
}

double alphaAtPoint(const Image& image, double x, double y) {
    // Multiplies by the image's scale and truncates: at scale 2, the point (31.5, 10) reads pixel
    // (63, 20).
    return image.pixelColor(static_cast<int>(x * image.scale()), static_cast<int>(y * image.scale())).alpha;
}

}  // namespace

TEST(GraphicsContext, RoundAndSquareCapsReachBeyondTheSegmentEndButButtDoesNot) {
    struct Case {
        LineCap cap;
        bool beyond;
    };
    // Each cap is sampled mid-segment, inside its 3-point reach past both ends, and 5 points past
    // the end, which no cap reaches.
    for (const auto& c :
         { Case { LineCap::butt, false }, Case { LineCap::round, true }, Case { LineCap::square, true } }) {
        auto image = strokeSegment(c.cap);
        EXPECT_NEAR(alphaAtPoint(*image, 25, 10), 1, 0.01) << static_cast<int>(c.cap);
        // Two points past each end, on the line: inside a 3-point cap.
        EXPECT_EQ(alphaAtPoint(*image, 31.5, 10) > 0.9, c.beyond) << static_cast<int>(c.cap);
        EXPECT_EQ(alphaAtPoint(*image, 18.5, 10) > 0.9, c.beyond) << static_cast<int>(c.cap);
        EXPECT_EQ(alphaAtPoint(*image, 35, 10), 0) << static_cast<int>(c.cap);
    }
    // The round cap is round: its corner stays empty while a square cap fills it.
    EXPECT_LT(alphaAtPoint(*strokeSegment(LineCap::round), 32.6, 12.6), 0.1);
    EXPECT_GT(alphaAtPoint(*strokeSegment(LineCap::square), 32.6, 12.6), 0.9);
}

TEST(GraphicsContext, ZeroLengthSegmentLeavesADotOnlyWithRoundCaps) {
    // A round cap on a zero-length segment gives a radius-3 disc around (25, 10): 1.5 points out
    // is covered, 4 points out is not.
    auto round = strokeSegment(LineCap::round, { 25, 10 }, { 25, 10 });
    EXPECT_GT(alphaAtPoint(*round, 25, 10), 0.9);
    EXPECT_GT(alphaAtPoint(*round, 26.5, 10), 0.9);
    EXPECT_EQ(alphaAtPoint(*round, 29, 10), 0);
    auto butt = strokeSegment(LineCap::butt, { 25, 10 }, { 25, 10 });
    // Butt caps add nothing past the ends, so a segment of no length draws nothing.
    EXPECT_EQ(alphaAtPoint(*butt, 25, 10), 0);
}

TEST(GraphicsContext, HalfTransparentFillBlendsOverWhatIsThere) {
    auto context = ImageContext::begin({ 10, 10 }, false, 1);
    auto& g = context->context();
    g.fillRect({ 0, 0, 10, 10 }, Color::blueColor());
    // Source-over of red at 0.5 on opaque blue gives (0.5, 0, 0.5) at alpha 1.
    g.fillRect({ 0, 0, 5, 10 }, Color::rgba(1, 0, 0, 0.5));
    g.setAlpha(0.5);  // global alpha halves what follows
    // Opaque red under global alpha 0.5 must give the same purple, so colour alpha and global
    // alpha act alike.
    g.fillRect({ 5, 0, 5, 10 }, Color::redColor());
    auto image = context->image();
    EXPECT_COLOR_NEAR(image->pixelColor(2, 5), Color::rgba(0.5, 0, 0.5, 1), 2.0 / 255);
    EXPECT_COLOR_NEAR(image->pixelColor(7, 5), Color::rgba(0.5, 0, 0.5, 1), 2.0 / 255);

    // Over nothing, the fill keeps its own alpha.
    auto clear = ImageContext::begin({ 4, 4 }, false, 1);
    clear->context().fillRect({ 0, 0, 4, 4 }, Color::rgba(0, 1, 0, 0.5));
    // The colour reads back unpremultiplied: green stays 1 at alpha 0.5.
    EXPECT_COLOR_NEAR(clear->image()->pixelColor(1, 1), Color::rgba(0, 1, 0, 0.5), 2.0 / 255);
}

TEST(GraphicsContext, BlendModesClearAndMultiply) {
    auto context = ImageContext::begin({ 20, 10 }, false, 1);
    auto& g = context->context();
    g.fillRect({ 0, 0, 20, 10 }, Color::rgba(1, 1, 0, 1));
    g.setBlendMode(BlendMode::clear);
    g.setStrokeColor(Color::redColor());  // the colour plays no part in clearing
    g.setLineWidth(4);
    g.moveTo({ 0, 5 });
    g.addLineTo({ 8, 5 });
    g.strokePath();
    g.setBlendMode(BlendMode::multiply);
    // Multiply gives each channel the product: (1, 1, 0) times (0.5, 1, 1) is (0.5, 1, 0).
    g.fillRect({ 10, 0, 10, 10 }, Color::rgba(0.5, 1, 1, 1));
    auto image = context->image();
    // The 4-wide stroke at y 5 spans y 3 to 7, so row 0 lies outside it.
    EXPECT_EQ(image->pixelColor(4, 5).alpha, 0);                                        // erased
    EXPECT_COLOR_NEAR(image->pixelColor(4, 0), Color::rgba(1, 1, 0, 1), 1.0 / 255);     // outside the stroke
    EXPECT_COLOR_NEAR(image->pixelColor(15, 5), Color::rgba(0.5, 1, 0, 1), 2.0 / 255);  // multiplied
}

TEST(GraphicsContext, SaveAndRestoreCoverStateTransformAndClip) {
    auto context = ImageContext::begin({ 20, 20 }, false, 1);
    auto& g = context->context();
    g.save();
    g.translate(10, 10);
    g.clipToRect({ 0, 0, 5, 5 });
    g.setAlpha(0.25);
    g.setBlendMode(BlendMode::copy);
    // In copy mode the red at 0.25 alpha replaces the destination rather than blending with it.
    g.fillRect({ -10, -10, 40, 40 }, Color::redColor());  // clipped to (10, 10, 5, 5)
    EXPECT_EQ(g.currentTransform(), platform::AffineTransform::translation(10, 10));
    g.restore();
    EXPECT_EQ(g.alpha(), 1);
    EXPECT_EQ(g.blendMode(), BlendMode::normal);
    EXPECT_TRUE(g.currentTransform().isIdentity());
    EXPECT_EQ(g.clipBounds(), (Rect { 0, 0, 20, 20 }));
    // Nothing is left to restore here; the blue fill landing untranslated and unclipped at (0, 0)
    // shows the state is still the default.
    g.restore();  // unmatched: harmless
    g.fillRect({ 0, 0, 2, 2 }, Color::blueColor());
    auto image = context->image();
    EXPECT_COLOR_NEAR(image->pixelColor(12, 12), Color::rgba(1, 0, 0, 0.25), 2.0 / 255);
    // (16, 16) lies inside the fill but outside the clip, which spans 10 to 15.
    EXPECT_EQ(image->pixelColor(16, 16).alpha, 0);
    EXPECT_COLOR_NEAR(image->pixelColor(1, 1), Color::blueColor(), 1.0 / 255);
}

TEST(GraphicsContext, DrawImageHonoursContentModeAndAlpha) {
    // 10 x 20 points at scale 2; the content-mode maths works in points.
    auto red = graphics_test::solidImage({ 10, 20 }, 2, Color::redColor());
    struct Case {
        ContentMode mode;
        Point inside;
        Point outside;
    };
    // A 10 x 20 image in a 40 x 40 rect at (0, 0).
    const Case cases[] = {
        { ContentMode::scaleToFill, { 2, 2 }, { 45, 2 } },
        { ContentMode::scaleAspectFit, { 20, 2 }, { 5, 20 } },     // 20 x 40 in the middle
        { ContentMode::scaleAspectFill, { 20, 20 }, { 45, 20 } },  // 40 x 80, beyond the rect (not clipped)
        { ContentMode::center, { 20, 20 }, { 10, 20 } },           // 10 x 20 at (15, 10)
    };
    // Each mode gets a fresh context. Aspect fit scales by min(40/10, 40/20) = 2, giving 20 x 40
    // at x 10, so (5, 20) stays empty. Aspect fill scales by max(4, 2) = 4, giving 40 x 80 from y
    // -20 to 60.
    for (const auto& c : cases) {
        auto context = ImageContext::begin({ 50, 50 }, false, 1);
        // The 0.5 argument fades the image, so covered pixels read as half-transparent red.
        context->context().drawImage(*red, { 0, 0, 40, 40 }, c.mode, 0.5);
        auto image = context->image();
        EXPECT_COLOR_NEAR(image->pixelColor(static_cast<int>(c.inside.x), static_cast<int>(c.inside.y)),
                          Color::rgba(1, 0, 0, 0.5), 2.0 / 255)
            << static_cast<int>(c.mode);
        EXPECT_EQ(image->pixelColor(static_cast<int>(c.outside.x), static_cast<int>(c.outside.y)).alpha, 0)
            << static_cast<int>(c.mode);
    }
    auto fill = ImageContext::begin({ 50, 50 }, false, 1);
    // Drawn without an alpha argument, so opaque; y 45 is below the rect's bottom edge at 40 but
    // inside the 80-point-tall fill, which shows no clipping to the rect.
    fill->context().drawImage(*red, { 0, 0, 40, 40 }, ContentMode::scaleAspectFill);
    EXPECT_GT(fill->image()->pixelColor(20, 45).alpha, 0.9);
}

TEST(GraphicsContext, ShadowFallsBelowTheShapeAndFadesOut) {
    auto context = ImageContext::begin({ 60, 60 }, false, 2);
    // The shape spans y 10 to 50, so with the 3-point offset the shadow's hard edge sits at 53
    // before blurring.
    Shadow shadow { { 0, 3 }, 2, 1.0, Color::blackColor() };
    context->context().drawShadow({ 10, 10, 40, 40 }, 3, shadow);
    auto image = context->image();
    EXPECT_GT(alphaAtPoint(*image, 30, 30), 0.95);  // under the shape
    double nearEdge = alphaAtPoint(*image, 30, 53);
    EXPECT_GT(nearEdge, 0.05);  // blurred beyond the shifted edge (50 + 3)
    EXPECT_LT(nearEdge, 0.95);
    // The offset moves the shadow down 3, so 2 points above the shape must be fainter than 5
    // points below it.
    EXPECT_LT(alphaAtPoint(*image, 30, 8), alphaAtPoint(*image, 30, 55));  // moved down, not up
    // y 59 is 6 points past the shifted edge, beyond the reach of a blur of 2.
    EXPECT_EQ(alphaAtPoint(*image, 30, 59), 0);

    // A shadow of no opacity draws nothing.
    auto none = ImageContext::begin({ 20, 20 }, false, 1);
    none->context().drawShadow({ 0, 0, 20, 20 }, 0, Shadow {});
    EXPECT_EQ(none->image()->pixelColor(10, 10).alpha, 0);
}

TEST(GraphicsContext, ShadowsOfOtherShapesNeverShareAMask) {
    // Shadow masks are made once and kept: each variant below must look different from the first,
    // whichever was drawn before it, and drawing one again must give the same pixels.
    struct Variant {
        const char* name;
        Rect rect;
        double corner;
        double blur;
        double scale;
    };
    // Each variant differs from base in exactly one field, so a cache key that left out that field
    // would hand back base's mask and give an equal profile.
    const Variant base { "base", { 10, 10, 40, 30 }, 4, 3, 2 };
    const Variant variants[] = {
        { "wider", { 10, 10, 46, 30 }, 4, 3, 2 },    { "taller", { 10, 10, 40, 36 }, 4, 3, 2 },
        { "rounder", { 10, 10, 40, 30 }, 15, 3, 2 }, { "softer", { 10, 10, 40, 30 }, 4, 6, 2 },
        { "finer", { 10, 10, 40, 30 }, 4, 3, 3 },
    };
    // Each draw uses a new context at the variant's scale, so only masks kept across contexts can
    // carry from one draw into the next.
    const auto draw = [](const Variant& v) {
        auto context = ImageContext::begin({ 70, 60 }, false, v.scale);
        context->context().drawShadow(v.rect, v.corner,
                                      Shadow { { 0, 2 }, v.blur, 1.0, Color::blackColor() });
        return context->image();
    };
    // The sum of alpha along a line across the lower right corner, in points, density aside.
    const auto profile = [](const Image& image) {
        double sum = 0;
        // 120 samples at quarter-point steps along the diagonal from (35, 25) to (65, 55).
        for (double t = 0; t < 30; t += 0.25) {
            sum += alphaAtPoint(image, 35 + t, 25 + t);
        }
        return sum;
    };
    const double first = profile(*draw(base));
    // Exact equality: a reused mask must give the very pixels the first draw gave.
    EXPECT_EQ(profile(*draw(base)), first);
    for (const auto& variant : variants) {
        EXPECT_NE(profile(*draw(variant)), first) << variant.name;
    }
    // Drawing base again after every variant catches a cache entry that one of them overwrote.
    EXPECT_EQ(profile(*draw(base)), first);
}

TEST(GraphicsContext, OneOffShapesKeepThePathBeingBuilt) {
    auto context = ImageContext::begin({ 20, 20 }, false, 1);
    auto& g = context->context();
    g.setStrokeColor(Color::blueColor());
    g.setLineWidth(2);
    // The path starts here; the fillRect that follows must neither consume nor reset it, or the
    // stroke would start elsewhere or draw nothing.
    g.moveTo({ 0, 15 });
    g.fillRect({ 0, 0, 5, 5 }, Color::redColor());
    g.addLineTo({ 20, 15 });
    g.strokePath();
    auto image = context->image();
    // (10, 15) lies on the blue line from (0, 15) to (20, 15), so the path survived the fill.
    EXPECT_COLOR_NEAR(image->pixelColor(10, 15), Color::blueColor(), 1.0 / 255);
    EXPECT_COLOR_NEAR(image->pixelColor(2, 2), Color::redColor(), 1.0 / 255);
}
