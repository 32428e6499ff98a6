// The platform's own bilinear loops against pixman's: the same bytes for every scale, place and size,
// through the vector loops (where the processor has them) and the plain ones.
#include <gtest/gtest.h>

#include <pixman.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/graphics/BilinearScaler.h"

namespace bilinear_scaler = platform::bilinear_scaler;

namespace {

// Premultiplied pixels that change at every step in every channel, fully clear and fully opaque
// ones among them.
std::vector<std::uint32_t> busyPixels(int width, int height, std::uint32_t seed) {
    // The size is computed in size_t, so width times height cannot overflow int.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // A linear congruential step. Given the same seed, each call builds the same picture.
        seed = seed * 1664525U + 1013904223U;
        // Every 7th pixel is opaque and every 11th one that is not a multiple of 7 is clear; the
        // rest take the top byte of the seed. For example, i = 0 and i = 77 are opaque, and i = 11
        // is clear.
        const std::uint32_t alpha = i % 7 == 0 ? 255 : (i % 11 == 0 ? 0 : seed >> 24);
        // Scales a channel by alpha, rounding down, so that no colour exceeds alpha as
        // premultiplied pixels require. For example, c = 200 and alpha = 128 give 25600 / 255 =
        // 100.
        auto premultiplied = [alpha](std::uint32_t c) { return (c & 0xFF) * alpha / 255; };
        pixels[i] = (alpha << 24) | (premultiplied(seed >> 16) << 16) | (premultiplied(seed >> 8) << 8) |
                    premultiplied(seed);
    }
    return pixels;
}

struct Scaling {
    int sourceWidth, sourceHeight;
    // In 16.16 fixed point, kOne is one source pixel per target pixel, and kOne / 2 doubles the
    // picture's size.
    pixman_fixed_t scaleX, scaleY;    // source pixels a target pixel moves along each side
    pixman_fixed_t offsetX, offsetY;  // the transform's translation
    int x, y, width, height;          // the target's rectangle in the transformed picture
};

// Scale on the diagonal and translation in the last column. The same matrix goes to pixman and to
// samplingOf, so both see one mapping.
pixman_transform_t transformOf(const Scaling& s) {
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = s.scaleX;
    transform.matrix[1][1] = s.scaleY;
    transform.matrix[0][2] = s.offsetX;
    transform.matrix[1][2] = s.offsetY;
    return transform;
}

std::size_t index(int x, int y, int rowLength) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(rowLength) + static_cast<std::size_t>(x);
}

// source is not const because pixman_image_create_bits takes a writable pointer, and strides are
// in bytes (width times 4). PAD repeat gives pixels outside the source their nearest edge value.
// SRC replaces the target's bytes, and s.x, s.y place the target rectangle in the transformed
// picture. The images wrap the vectors' buffers, so unref frees only the image objects.
std::vector<std::uint32_t> byPixman(std::vector<std::uint32_t>& source, const Scaling& s) {
    std::vector<std::uint32_t> target(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
    pixman_image_t* in = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.sourceWidth, s.sourceHeight,
                                                  source.data(), s.sourceWidth * 4);
    pixman_image_t* out =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, s.width, s.height, target.data(), s.width * 4);
    const pixman_transform_t transform = transformOf(s);
    pixman_image_set_transform(in, &transform);
    pixman_image_set_filter(in, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(in, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, s.x, s.y, 0, 0, 0, 0, s.width, s.height);
    pixman_image_unref(in);
    pixman_image_unref(out);
    return target;
}

// Both loops' pixels, written into rows longer than the picture: the bytes past each row stay.
void expectPixmansBytes(const Scaling& s, std::uint32_t seed) {
    std::vector<std::uint32_t> source = busyPixels(s.sourceWidth, s.sourceHeight, seed);
    const std::vector<std::uint32_t> expected = byPixman(source, s);
    // samplingOf and covers must both accept the case before any pixels are compared. An ASSERT
    // failure returns only from this helper, which the random test checks for.
    const auto sampling = bilinear_scaler::samplingOf(transformOf(s), s.x, s.y);
    ASSERT_TRUE(sampling);
    ASSERT_TRUE(bilinear_scaler::covers(*sampling, s.width, s.height));
    const bilinear_scaler::Pixels pixels { source.data(), s.sourceWidth, s.sourceHeight,
                                           std::ptrdiff_t { s.sourceWidth } * 4 };
    constexpr std::uint32_t kUntouched = 0xDEADBEEF;
    // Each target row is 3 pixels longer than the width and pre-filled with a marker, so that any
    // write past the width shows up.
    const int stride = s.width + 3;
    for (bool plain : { false, true }) {
        SCOPED_TRACE(plain ? "plain loops" : "vector loops where the processor has them");
        std::vector<std::uint32_t> target(
            static_cast<std::size_t>(stride) * static_cast<std::size_t>(s.height), kUntouched);
        (plain ? bilinear_scaler::scalePlain : bilinear_scaler::scale)(
            pixels, *sampling, { target.data(), std::ptrdiff_t { stride } * 4, s.width, s.height });
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < stride; ++x) {
                const std::uint32_t actual = target[index(x, y, stride)];
                if (x >= s.width) {
                    ASSERT_EQ(actual, kUntouched) << "past the row at " << x << "," << y;
                } else {
                    ASSERT_EQ(actual, expected[index(x, y, s.width)]) << "at " << x << "," << y;
                }
            }
        }
    }
}

// One whole source pixel in pixman's 16.16 fixed point.
constexpr pixman_fixed_t kOne = pixman_fixed_1;

// pixman's step for a source of `from` pixels drawn over `to`.
pixman_fixed_t stepFor(int from, int to) {
    // For example, stepFor(750, 1424) is about 0.527 source pixels per target pixel.
    return pixman_double_to_fixed(static_cast<double>(from) / to);
}

}  // namespace

// The cases cover large enlargements, a small reduction, a fractional offset, and rectangles past
// every edge (filled by padding). They also cover one-pixel sources, target widths of 7, 9 and 17,
// and steps of only 37 and 91 sixty-five-thousandths of a pixel.
TEST(BilinearScaler, MakesPixmansBytes) {
    const struct {
        const char* what;
        Scaling scaling;
    } cases[] = {
        { "the board's background on the tall phone, its middle",
          { 750, 1334, stepFor(750, 1424), stepFor(1334, 2532), 0, 0, 127, 0, 1170, 2532 } },
        { "the background on the larger phone",
          { 750, 1334, stepFor(750, 1512), stepFor(1334, 2688), 0, 0, 135, 0, 1242, 2688 } },
        { "the background on the tablet",
          { 750, 1334, stepFor(750, 2048), stepFor(1334, 3643), 0, 0, 0, 455, 2048, 2732 } },
        { "the title enlarged", { 900, 300, stepFor(900, 1170), stepFor(300, 390), 0, 0, 0, 0, 1170, 390 } },
        { "a little smaller", { 100, 100, stepFor(100, 80), stepFor(100, 77), 0, 0, 0, 0, 80, 77 } },
        { "the same size, moved by a fraction", { 40, 30, kOne, kOne, kOne / 3, -kOne / 5, 0, 0, 40, 30 } },
        { "left of and above the picture, and past its right and bottom",
          { 20, 10, kOne / 3, kOne / 2, -7 * kOne, -3 * kOne, -10, -10, 120, 50 } },
        { "far past the right edge only", { 20, 10, kOne / 2, kOne / 2, 0, 0, 100, 40, 17, 5 } },
        { "one source pixel", { 1, 1, kOne / 4, kOne / 4, 0, 0, 0, 0, 13, 9 } },
        { "one source column and one row", { 1, 9, kOne / 3, kOne / 3, 0, 0, -2, 0, 11, 30 } },
        { "one target pixel", { 30, 30, kOne / 2, kOne / 2, 0, 0, 31, 17, 1, 1 } },
        { "one side only scaled", { 75, 133, kOne, stepFor(133, 200), 0, 0, 5, 7, 60, 150 } },
        { "widths around the vector width", { 9, 5, kOne / 2, kOne / 2, 0, 0, 0, 0, 7, 2 } },
        { "widths around the vector width, past it", { 9, 5, kOne / 2, kOne / 2, 0, 0, 0, 0, 9, 2 } },
        { "widths around the vector width, twice", { 9, 5, kOne / 2, kOne / 2, 0, 0, 0, 0, 17, 2 } },
        { "steps finer than a weight", { 8, 8, 37, 91, 0, 0, 0, 0, 64, 16 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectPixmansBytes(c.scaling, 7);
    }
}

// Random scales, places and sizes (a fixed seed, so that a failure repeats).
TEST(BilinearScaler, MakesPixmansBytesForRandomScalings) {
    std::mt19937 random(20261215);
    auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Steps run from 1/6 to 4/3 of a source pixel and offsets up to ±4 pixels. Rectangle origins
    // run from -20 to 80, so many rectangles lie partly or wholly outside the source.
    for (int round = 0; round < 400; ++round) {
        const Scaling s { between(1, 40),
                          between(1, 40),
                          between(kOne / 6, kOne + kOne / 3),
                          between(kOne / 6, kOne + kOne / 3),
                          between(-4 * kOne, 4 * kOne),
                          between(-4 * kOne, 4 * kOne),
                          between(-20, 80),
                          between(-20, 80),
                          between(1, 70),
                          between(1, 40) };
        SCOPED_TRACE(testing::Message()
                     << "round " << round << ": " << s.sourceWidth << "x" << s.sourceHeight << " steps "
                     << s.scaleX << "," << s.scaleY << " offsets " << s.offsetX << "," << s.offsetY
                     << " rectangle " << s.x << "," << s.y << " " << s.width << "x" << s.height);
        expectPixmansBytes(s, static_cast<std::uint32_t>(round));
        // Stops at the first failed round, so that one bad scaling does not bury the report under
        // hundreds more.
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(BilinearScaler, CoversOnlyForwardStepsInsideFixedPoint) {
    pixman_transform_t turned;
    // Cosine 0 and sine 1 give a quarter turn, which samplingOf refuses. A mirror is accepted as a
    // sampling, but its backward step is refused by covers.
    pixman_transform_init_rotate(&turned, 0, kOne);
    EXPECT_FALSE(bilinear_scaler::samplingOf(turned, 0, 0)) << "a quarter turn";
    pixman_transform_t mirrored;
    pixman_transform_init_scale(&mirrored, -kOne, kOne);
    const auto backwards = bilinear_scaler::samplingOf(mirrored, 0, 0);
    ASSERT_TRUE(backwards);
    EXPECT_FALSE(bilinear_scaler::covers(*backwards, 10, 10));

    // With start INT32_MAX - 99 × 7, step 7 and width 100, the last x lands exactly on INT32_MAX,
    // while one more overflows. Starting at INT32_MAX - kOne, the third row down overflows too. A
    // zero step and a zero width are refused as well.
    const struct {
        const char* what;
        bilinear_scaler::Sampling sampling;
        int width, height;
        bool covered;
    } cases[] = {
        { "an ordinary enlargement", { 0, 0, kOne / 2, kOne / 2 }, 100, 100, true },
        { "the last place at the largest fixed-point value",
          { INT32_MAX - 99 * 7, 0, 7, kOne },
          100,
          1,
          true },
        { "the last place one past it", { INT32_MAX - 99 * 7 + 1, 0, 7, kOne }, 100, 1, false },
        { "down the rows past it", { 0, INT32_MAX - kOne, kOne, kOne }, 1, 3, false },
        { "a standing step", { 0, 0, 0, kOne }, 10, 10, false },
        { "nothing to write", { 0, 0, kOne, kOne }, 0, 10, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bilinear_scaler::covers(c.sampling, c.width, c.height), c.covered) << c.what;
    }
}
