/*
 * Checks ImageContext creation and the images it hands out. Pixel size is the point size times the
 * scale, rounded up, and scale 0 falls back to a settable default. The tests also cover how a
 * context starts (clear, or opaque black), that images are independent snapshots, that finish
 * hands over the last drawing, and that empty, negative, overlarge and NaN sizes are refused.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"

using platform::Color;
using platform::ImageContext;
using platform::Size;

TEST(ImageContext, ImageHasTheContextsSizeAndScale) {
    struct Case {
        Size size;
        double scale;
        int pixelWidth;
        int pixelHeight;
    };
    const Case cases[] = {
        { { 390, 844 }, 3, 1170, 2532 },
        { { 291, 628 }, 1, 291, 628 },
        { { 10.5, 3 }, 2, 21, 6 },
        { { 0.4, 0.4 }, 1, 1, 1 },  // partial pixels round up
    };
    // 10.5 x 2 gives exactly 21 pixels, while 0.4 x 1 rounds up to 1, so the context reports 1 x 1
    // points rather than 0.4.
    for (const auto& c : cases) {
        auto context = ImageContext::begin(c.size, false, c.scale);
        ASSERT_TRUE(context);
        auto image = context->image();
        EXPECT_EQ(image->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(image->pixelHeight(), c.pixelHeight);
        EXPECT_EQ(image->scale(), c.scale);
        EXPECT_EQ(context->context().size(), (Size { c.pixelWidth / c.scale, c.pixelHeight / c.scale }));
    }
}

TEST(ImageContext, ScaleZeroTakesTheMainScreensScale) {
    // The default is global and is set back to 1 right after begin; the context keeps the 3 it
    // took.
    ImageContext::setDefaultScale(3);
    auto context = ImageContext::begin({ 10, 10 }, false, 0);
    ImageContext::setDefaultScale(1);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->scale(), 3);
    EXPECT_EQ(context->image()->pixelWidth(), 30);
}

TEST(ImageContext, StartsClearOrOpaqueBlack) {
    auto clear = ImageContext::begin({ 4, 4 }, false, 1);
    EXPECT_EQ(clear->image()->pixelColor(2, 2), Color::clearColor());
    auto opaque = ImageContext::begin({ 4, 4 }, true, 1);
    EXPECT_EQ(opaque->image()->pixelColor(2, 2), Color::blackColor());
}

TEST(ImageContext, ImagesAreSnapshotsOfTheDrawingSoFar) {
    auto context = ImageContext::begin({ 4, 4 }, false, 1);
    context->context().fillRect({ 0, 0, 4, 4 }, Color::redColor());
    // Each image() copies the pixels as they are then, so the blue fill that follows does not
    // reach the first image.
    auto first = context->image();
    context->context().fillRect({ 0, 0, 4, 4 }, Color::blueColor());
    auto second = context->image();
    EXPECT_EQ(first->pixelColor(1, 1), Color::redColor());
    EXPECT_EQ(second->pixelColor(1, 1), Color::blueColor());

    // Finishing hands over the last drawing, at the context's size and scale.
    auto finishing = ImageContext::begin({ 3, 2 }, false, 2);
    finishing->context().fillRect({ 0, 0, 1, 1 }, Color::greenColor());
    // The green 1 x 1 point square at scale 2 covers pixels 0 and 1 in each direction, so (4, 3)
    // stays clear.
    auto finished = ImageContext::finish(std::move(finishing));
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->pixelWidth(), 6);
    EXPECT_EQ(finished->scale(), 2);
    EXPECT_EQ(finished->pixelColor(1, 1), Color::greenColor());
    EXPECT_EQ(finished->pixelColor(4, 3).alpha, 0);
    EXPECT_FALSE(ImageContext::finish(nullptr));
}

TEST(ImageContext, NoContextForEmptyOrOverlargeSizes) {
    // 40000 points at scale 1 is too large; a NaN width fails every comparison and must be refused
    // as well.
    const Size sizes[] = { { 0, 10 }, { 10, 0 }, { -5, 5 }, { 40000, 10 }, { std::nan(""), 4 } };
    for (const auto& size : sizes) {
        EXPECT_FALSE(ImageContext::begin(size, false, 1)) << size.width << " x " << size.height;
    }
}
