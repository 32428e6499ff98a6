/*
 * Compares rendered images with stored PNG goldens and shrinks screenshots for them.
 * expectMatchesGolden first rewrites the golden when LUMARO_UPDATE_GOLDEN is exactly "1". It then
 * loads the golden, requires equal pixel dimensions, and counts the pixels in which any channel
 * differs by more than the tolerance. scaledDown redraws an image into a new image context at
 * scale 1 and the rounded smaller size.
 */
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageContext.h"

namespace lumaro::testing {

namespace {

bool near(const platform::Color& a, const platform::Color& b, double tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

}  // namespace

void expectMatchesGolden(const platform::Image& image,
                         const std::filesystem::path& golden,
                         double tolerance) {
    // Writing before reading means an update run compares the image with itself and passes. Any
    // value other than "1" leaves the golden untouched.
    if (const char* update = std::getenv("LUMARO_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        auto png = image.pngData();
        ASSERT_TRUE(png);
        std::ofstream out(golden, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    auto expected = platform::Image::fromFile(golden);
    ASSERT_TRUE(expected) << "missing golden " << golden;
    ASSERT_EQ(expected->pixelWidth(), image.pixelWidth());
    ASSERT_EQ(expected->pixelHeight(), image.pixelHeight());
    int differing = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            if (!near(image.pixelColor(x, y), expected->pixelColor(x, y), tolerance)) {
                ++differing;
            }
        }
    }
    // Integer division: a 100 x 100 image allows 50 differing pixels, and an image under 200
    // pixels allows none.
    EXPECT_LE(differing, image.pixelWidth() * image.pixelHeight() / 200)
        << "pixels differing from " << golden;
}

std::shared_ptr<platform::Image> scaledDown(const platform::Image& image, int divisor) {
    // With a divisor of 3, a 1170-pixel width becomes 390. Odd results are rounded to the nearest
    // whole pixel.
    const platform::Size size { std::round(static_cast<double>(image.pixelWidth()) / divisor),
                                std::round(static_cast<double>(image.pixelHeight()) / divisor) };
    auto context = platform::ImageContext::begin(size, false, 1);
    context->context().drawImage(image, { { 0, 0 }, size });
    return context->image();
}

}  // namespace lumaro::testing
