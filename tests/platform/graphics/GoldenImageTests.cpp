/*
 * Renders one fixed scene into an offscreen image context and compares it with a stored PNG, found
 * by name under the source tree's golden folder. A small picture is drawn in its own context first
 * and then laid onto a card with a shadow, a border and several strokes. One golden image
 * therefore covers many drawing features at once, and any change to them shows up as a pixel
 * difference.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/GoldenImage.h"

using platform::BlendMode;
using platform::Color;
using platform::ContentMode;
using platform::Image;
using platform::ImageContext;
using platform::LineCap;
using platform::Shadow;

namespace {

std::filesystem::path goldenPath(const std::string& name) {
    // LUMARO_SOURCE_DIR is a macro, so the goldens resolve to the same place whatever directory
    // the test binary runs from.
    return std::filesystem::path(LUMARO_SOURCE_DIR) / "tests/platform/graphics/golden" / name;
}

void expectMatchesGolden(const Image& image, const std::string& name) {
    lumaro::testing::expectMatchesGolden(image, goldenPath(name));
}

}  // namespace

// A card as the game draws one (shadow, rounded face, border, picture laid in by aspect fit) with
// annotation strokes over it: round caps, a dot, a half-transparent stroke and an erased stroke.
TEST(GoldenImage, AnnotatedCard) {
    auto picture = ImageContext::begin({ 30, 20 }, false, 2);
    picture->context().fillRect({ 0, 0, 30, 20 }, Color::fromHex(0x3478f6));
    picture->context().fillRoundedRect({ 5, 5, 20, 10 }, 5, Color::yellowColor());
    // The 30 x 20 picture goes into a 70 x 50 rect by aspect fit: min(70/30, 50/20) = 2.33, so it
    // draws about 70 x 46.7 and leaves small gaps above and below.
    auto pictureImage = picture->image();

    auto context = ImageContext::begin({ 120, 90 }, false, 2);
    auto& g = context->context();
    g.fillRect({ 0, 0, 120, 90 }, Color::rgba(230 / 255.0, 250 / 255.0, 252 / 255.0));
    g.drawShadow({ 20, 10, 80, 60 }, 8, Shadow { { 0, 3 }, 2, 0.6, Color::white(160 / 255.0) });
    g.fillRoundedRect({ 20, 10, 80, 60 }, 8, Color::white(192 / 255.0));
    g.strokeRoundedRect({ 21, 11, 78, 58 }, 7, Color::darkGrayColor(), 2);
    g.drawImage(*pictureImage, { 25, 15, 70, 50 }, ContentMode::scaleAspectFit);

    g.setLineCap(LineCap::round);
    g.setLineWidth(3);
    g.setStrokeColor(Color::redColor());
    g.moveTo({ 10, 80 });
    g.addLineTo({ 60, 40 });
    g.addLineTo({ 110, 80 });
    g.strokePath();
    g.setStrokeColor(Color::rgba(0.4, 1.0, 0));
    g.moveTo({ 100, 20 });
    // A segment from a point to itself leaves a dot only because the cap is still round.
    g.addLineTo({ 100, 20 });
    g.strokePath();
    // Global alpha halves this wide stroke over what it crosses; it is set back to 1 before the
    // erase.
    g.setAlpha(0.5);
    g.setStrokeColor(Color::rgba(0.2, 0.8, 1.0));
    g.setLineWidth(6);
    g.moveTo({ 15, 20 });
    g.addLineTo({ 105, 20 });
    g.strokePath();
    g.setAlpha(1);
    // Clear mode ignores the stroke colour and cuts a 6-point transparent line down through the
    // card's lower edge into the background.
    g.setBlendMode(BlendMode::clear);
    g.moveTo({ 60, 85 });
    g.addLineTo({ 60, 60 });
    g.strokePath();

    expectMatchesGolden(*context->image(), "annotated-card.png");
}
