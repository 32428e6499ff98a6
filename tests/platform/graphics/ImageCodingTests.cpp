/*
 * Exercises Image encoding and decoding: PNG and JPEG round trips, the effect of JPEG quality,
 * loading the JPEG library only when needed, and rejecting bad bytes. It also checks scale taken
 * from @Nx file names and redrawing at a new size. Most test images come from quadrants, which
 * fills four known colour blocks, so decoded pixels can be checked against those colours or
 * against the original.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"

using platform::Color;
using platform::Image;
using platform::ImageContext;
using platform::Size;

namespace {

// Four quadrants of distinct colours, one of them half transparent.
std::shared_ptr<Image> quadrants(Size size, double scale) {
    auto context = ImageContext::begin(size, false, scale);
    auto& g = context->context();
    // Each block is half the point size; at 20 x 10 points and scale 2, the yellow block starts at
    // pixel (20, 10).
    double w = size.width / 2;
    double h = size.height / 2;
    g.fillRect({ 0, 0, w, h }, Color::redColor());
    g.fillRect({ w, 0, w, h }, Color::greenColor());
    g.fillRect({ 0, h, w, h }, Color::blueColor());
    g.fillRect({ w, h, w, h }, Color::rgba(1, 1, 0, 0.5));
    return context->image();
}

}  // namespace

TEST(ImageCoding, PngRoundTripKeepsEveryPixel) {
    auto original = quadrants({ 20, 10 }, 2);
    auto png = original->pngData();
    ASSERT_TRUE(png.has_value());
    // The scale is passed in: the PNG holds 40 x 20 pixels, and scale 2 makes that 20 x 10 points.
    auto decoded = Image::fromData(*png, 2);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 40);
    EXPECT_EQ(decoded->pixelHeight(), 20);
    EXPECT_EQ(decoded->size(), (Size { 20, 10 }));
    EXPECT_EQ(decoded->scale(), 2);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            // 1/255 allows one step of 8-bit rounding per channel.
            EXPECT_COLOR_NEAR(decoded->pixelColor(x, y), original->pixelColor(x, y), 1.0 / 255);
        }
    }
    EXPECT_COLOR_NEAR(decoded->pixelColor(35, 15), Color::rgba(1, 1, 0, 0.5), 2.0 / 255);
}

TEST(ImageCoding, PngOfAnOpaquePictureHasNoAlphaAndEveryPixelExactly) {
    // The context is opaque, so the encoder can leave out the alpha channel.
    auto context = ImageContext::begin({ 30, 20 }, true, 1);
    for (int x = 0; x < 30; ++x) {
        context->context().fillRect({ static_cast<double>(x), 0, 1, 20 },
                                    Color::rgba(x / 29.0, 0.3, 1 - x / 29.0));
    }
    auto original = context->image();
    auto png = original->pngData();
    ASSERT_TRUE(png.has_value());
    // The size check guards the index that follows; in the PNG layout, byte 25 falls inside the
    // IHDR chunk.
    ASSERT_GT(png->size(), 25U);
    EXPECT_EQ((*png)[25], 2) << "colour type RGB";
    auto decoded = Image::fromData(*png);
    ASSERT_TRUE(decoded);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            // Exact equality: an opaque PNG must round-trip with no loss at all.
            EXPECT_EQ(decoded->pixelColor(x, y), original->pixelColor(x, y)) << x << "," << y;
        }
    }
}

TEST(ImageCoding, JpegRoundTripAtQualityPointEightStaysNearTheColours) {
    auto original = quadrants({ 64, 64 }, 1);
    auto jpeg = original->jpegData(0.8);
    ASSERT_TRUE(jpeg.has_value());
    // The first two bytes must be the JPEG start-of-image marker.
    EXPECT_EQ((*jpeg)[0], 0xff);
    EXPECT_EQ((*jpeg)[1], 0xd8);
    auto decoded = Image::fromData(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 64);
    EXPECT_EQ(decoded->pixelHeight(), 64);
    // Away from the quadrant edges, where compression smears colours.
    EXPECT_COLOR_NEAR(decoded->pixelColor(10, 10), Color::redColor(), 0.08);
    EXPECT_COLOR_NEAR(decoded->pixelColor(50, 10), Color::greenColor(), 0.08);
    EXPECT_COLOR_NEAR(decoded->pixelColor(10, 50), Color::blueColor(), 0.08);
    // JPEG has no alpha: a half-transparent yellow comes out opaque, laid over black.
    EXPECT_COLOR_NEAR(decoded->pixelColor(50, 50), Color::rgba(0.5, 0.5, 0, 1), 0.08);
}

TEST(ImageCoding, JpegQualityTradesSizeForFidelity) {
    // A gradient gives the encoder something to lose.
    auto context = ImageContext::begin({ 128, 128 }, true, 1);
    for (int x = 0; x < 128; ++x) {
        context->context().fillRect({ static_cast<double>(x), 0, 1, 128 },
                                    Color::rgba(x / 127.0, 0.3, 1 - x / 127.0));
    }
    auto image = context->image();
    auto low = image->jpegData(0.1);
    auto high = image->jpegData(1.0);
    // Quality 0 must still give data that decodes, no larger than at 0.1.
    auto zero = image->jpegData(0);
    ASSERT_TRUE(low && high && zero);
    EXPECT_LT(low->size(), high->size());
    EXPECT_LE(zero->size(), low->size());
    EXPECT_TRUE(Image::fromData(*zero));
}

TEST(ImageCoding, OnlyAJpegLoadsTheJpegLibrary) {
    auto loaded = [] {
        // RTLD_NOLOAD only asks whether the library is already in the process and never loads it;
        // a non-null handle holds a reference, which is released at once.
        void* handle = dlopen(LUMARO_JPEG_SONAME, RTLD_LAZY | RTLD_NOLOAD);
        if (handle) {
            dlclose(handle);
        }
        return handle != nullptr;
    };
    // Each test runs in a process of its own, and the test program does not link the library (the
    // sanitizer builds' test programs keep the media libraries, which bring it in).
    if (loaded()) {
        GTEST_SKIP() << "the test program has the library loaded from its start";
    }
    // Encoding and decoding a PNG must not bring the JPEG library in.
    auto png = quadrants({ 8, 8 }, 1)->pngData();
    ASSERT_TRUE(png);
    EXPECT_TRUE(Image::fromData(*png));
    EXPECT_FALSE(loaded());
    // The first JPEG encode is what must load the library.
    auto jpeg = quadrants({ 8, 8 }, 1)->jpegData(0.8);
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(loaded());
    EXPECT_TRUE(Image::fromData(*jpeg));
}

TEST(ImageCoding, UndecodableBytesGiveNoImage) {
    auto png = quadrants({ 8, 8 }, 1)->pngData();
    auto jpeg = quadrants({ 8, 8 }, 1)->jpegData(0.8);
    ASSERT_TRUE(png && jpeg);
    // Four inputs are cut or damaged from real encodings; the others are an empty buffer, plain
    // text and a run of 0xff bytes.
    std::vector<std::uint8_t> truncatedPng(png->begin(),
                                           png->begin() + static_cast<std::ptrdiff_t>(png->size() / 2));
    std::vector<std::uint8_t> jpegHeaderOnly(jpeg->begin(), jpeg->begin() + 4);
    std::vector<std::uint8_t> corruptPng = *png;
    // Byte 33 is where the PNG signature and IHDR chunk end, so the header still parses and only
    // what follows is damaged.
    std::fill(corruptPng.begin() + 33, corruptPng.end(), 0x5a);  // damaged past the header
    // A PNG header claiming 100000 x 100000 pixels.
    std::vector<std::uint8_t> hugePng(png->begin(), png->begin() + 33);
    // In the PNG layout, offsets 16 and 20 hold the big-endian width and height of IHDR; both get
    // the same four bytes.
    for (int at : { 16, 20 }) {
        hugePng[at] = 0x00;
        hugePng[at + 1] = 0x01;
        hugePng[at + 2] = 0x86;
        hugePng[at + 3] = 0xa0;
    }
    const std::vector<std::vector<std::uint8_t>> cases = {
        {},
        { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e' },
        std::vector<std::uint8_t>(1000, 0xff),
        truncatedPng,
        corruptPng,
        jpegHeaderOnly,
        hugePng,
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Every case must give no image.
        EXPECT_FALSE(Image::fromData(cases[i])) << "case " << i;
    }
}

TEST(ImageCoding, FilesGiveTheirScaleFromTheName) {
    graphics_test::TemporaryFolder folder;
    auto png = graphics_test::solidImage({ 4, 4 }, 1, Color::redColor())->pngData();
    struct Case {
        const char* fileName;
        double scale;
    };
    const Case cases[] = { { "plain.png", 1 }, { "icon@2x.png", 2 }, { "icon@3x.png", 3 }, { "a@b.png", 1 } };
    for (const auto& c : cases) {
        graphics_test::writeFile(folder.path() / c.fileName, *png);
        auto image = Image::fromFile(folder.path() / c.fileName);
        ASSERT_TRUE(image) << c.fileName;
        EXPECT_EQ(image->scale(), c.scale) << c.fileName;
        // The point width is the pixel width divided by the scale: 4 pixels at @3x is 4/3 points.
        EXPECT_EQ(image->size().width, 4 / c.scale) << c.fileName;
    }
    EXPECT_FALSE(Image::fromFile(folder.path() / "missing.png"));
    EXPECT_FALSE(Image::fromFile(folder.path()));  // a folder is not an image
}

TEST(ImageCoding, ScaledToRedrawsAtTheNewSizeKeepingTheScale) {
    auto image = quadrants({ 20, 20 }, 2);
    // 20 x 20 points at scale 2, redrawn at 10 x 5 points, keeps scale 2, so 20 x 10 pixels; the
    // red block now covers pixels 0 to 9 by 0 to 4.
    auto half = image->scaledTo({ 10, 5 });
    ASSERT_TRUE(half);
    EXPECT_EQ(half->size(), (Size { 10, 5 }));
    EXPECT_EQ(half->scale(), 2);
    EXPECT_EQ(half->pixelWidth(), 20);
    EXPECT_COLOR_NEAR(half->pixelColor(2, 1), Color::redColor(), 0.02);
    EXPECT_COLOR_NEAR(half->pixelColor(17, 1), Color::greenColor(), 0.02);
    // A zero dimension gives no image.
    EXPECT_FALSE(image->scaledTo({ 0, 5 }));
}
