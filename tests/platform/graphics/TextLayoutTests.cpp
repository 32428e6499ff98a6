/*
 * Exercises Font lookup and TextLayout measuring and drawing, reading drawn pixels back from an
 * ImageContext. Font checks cover system fonts at several weights, lookup by family and by a
 * PostScript-style name, and the fallback for unknown names. Layout checks cover width growth,
 * wrapping, line limits, alignment, colour emoji against plain glyphs, and invalid UTF-8. The
 * pixel helpers judge by alpha and channel spread thresholds rather than exact values, so
 * antialiasing does not change the outcome.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/TextLayout.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"

using platform::Color;
using platform::Font;
using platform::FontWeight;
using platform::ImageContext;
using platform::LineBreakMode;
using platform::Size;
using platform::TextAlignment;
using platform::TextLayout;

namespace {

// How many pixels of `image` are strongly coloured (not grey, not clear).
int colouredPixels(const platform::Image& image) {
    int count = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            Color c = image.pixelColor(x, y);
            // Spread separates colour from grey. Pure blue (0,0,1) has spread 1 and counts, while
            // black or grey antialiased edges have spread 0 and never count.
            double spread = std::max({ c.red, c.green, c.blue }) - std::min({ c.red, c.green, c.blue });
            count += c.alpha > 0.5 && spread > 0.3 ? 1 : 0;
        }
    }
    return count;
}

// Columns of `image` that hold any ink.
std::pair<int, int> inkColumns(const platform::Image& image) {
    // Starting at width and -1 means an image with no pixel above 0.3 alpha gives {width, -1}.
    // Callers test `second == -1` for a blank image.
    int first = image.pixelWidth();
    int last = -1;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            if (image.pixelColor(x, y).alpha > 0.3) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return { first, last };
}

}  // namespace

TEST(Font, SystemFontsAndNamedFonts) {
    auto regular = Font::systemFont(14);
    EXPECT_EQ(regular.pointSize(), 14);
    EXPECT_EQ(regular.weight(), FontWeight::regular);
    EXPECT_EQ(Font::boldSystemFont(14).weight(), FontWeight::bold);
    EXPECT_EQ(Font::systemFont(14, FontWeight::medium).weight(), FontWeight::medium);
    EXPECT_GT(regular.lineHeight(), 14);
    EXPECT_GT(regular.ascender(), regular.descender());
    // Line height is expected to scale with point size, within half a unit.
    EXPECT_NEAR(Font::systemFont(28).lineHeight(), 2 * regular.lineHeight(), 0.5);

    auto dejaVu = Font::named("DejaVu Sans", 12);
    ASSERT_TRUE(dejaVu.has_value());
    EXPECT_EQ(dejaVu->familyName(), "DejaVu Sans");
    auto boldByPostScriptName = Font::named("DejaVuSans-Bold", 12);
    ASSERT_TRUE(boldByPostScriptName.has_value());
    EXPECT_EQ(boldByPostScriptName->weight(), FontWeight::bold);

    EXPECT_FALSE(Font::named("No Such Font Family 42", 12).has_value());
    // The requested family is unknown, yet the result must keep the bold weight taken from the
    // "-Bold" suffix and the requested size.
    auto fallback = Font::namedOrSystem("NoSuchFont-Bold", 12);
    EXPECT_EQ(fallback.familyName(), Font::systemFamily());
    EXPECT_EQ(fallback.weight(), FontWeight::bold);
    EXPECT_EQ(fallback.pointSize(), 12);
}

TEST(TextLayout, MeasureGrowsWithTheTextAndWrapsAtTheWidth) {
    TextLayout layout("Hello", Font::systemFont(17));
    // A line count of 0 sets no limit, and sizeThatFits(0) measures with no width bound. That is
    // why the long sentence below still measures one line tall.
    layout.setNumberOfLines(0);
    Size one = layout.sizeThatFits(0);
    layout.setText("Hello, world");
    Size longer = layout.sizeThatFits(0);
    EXPECT_GT(one.width, 0);
    EXPECT_GT(longer.width, one.width);
    EXPECT_EQ(longer.height, one.height);

    layout.setText("The quick brown fox jumps over the lazy dog again and again");
    Size unbounded = layout.sizeThatFits(0);
    // At width 100 the sentence must wrap onto more than two lines.
    Size wrapped = layout.sizeThatFits(100);
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GT(wrapped.height, 2 * one.height);
    EXPECT_EQ(unbounded.height, one.height);

    // A line limit caps the height; the last line is truncated to fit the width.
    layout.setNumberOfLines(2);
    // size() measures at the width given by setWidth, not at a width passed in.
    layout.setWidth(100);
    Size twoLines = layout.size();
    EXPECT_LE(twoLines.width, 100);
    EXPECT_NEAR(twoLines.height, 2 * one.height, 1);
    EXPECT_EQ(layout.lineCount(), 2);
    // Line feeds count towards the limit, also without truncation.
    layout.setText("one\ntwo\nthree\nfour");
    layout.setLineBreakMode(LineBreakMode::byWordWrapping);
    // Four lines split by line feeds must still be capped at two lines' height under the limit set
    // above.
    EXPECT_NEAR(layout.size().height, 2 * one.height, 1);

    // Empty text measures exactly zero in both directions, even with a width given.
    EXPECT_EQ(TextLayout("", Font::systemFont(17)).sizeThatFits(100), (Size { 0, 0 }));
}

TEST(TextLayout, AlignmentPlacesLinesWithinTheWidth) {
    auto drawAligned = [](TextAlignment alignment) {
        auto context = ImageContext::begin({ 200, 30 }, false, 1);
        TextLayout layout("Hi", Font::systemFont(17), Color::blackColor());
        layout.setWidth(200);
        layout.setAlignment(alignment);
        layout.draw(context->context(), { 0, 0 });
        return inkColumns(*context->image());
    };
    auto left = drawAligned(TextAlignment::left);
    auto center = drawAligned(TextAlignment::center);
    auto right = drawAligned(TextAlignment::right);
    // "Hi" is only a few pixels wide. Left alignment starts within 5 pixels of the edge, centred
    // ink has its midpoint within 4 pixels of 100, and right alignment ends past column 194.
    EXPECT_LT(left.first, 5);
    EXPECT_NEAR((center.first + center.second) / 2.0, 100, 4);
    EXPECT_GT(right.second, 194);
}

TEST(TextLayout, EmojiDrawInColourAndTextInItsColour) {
    auto context = ImageContext::begin({ 80, 40 }, false, 2);
    TextLayout emoji("\U0001F600\U0001F436", Font::systemFont(24), Color::blackColor());
    emoji.draw(context->context(), { 4, 4 });
    // The emoji are laid out with a black text colour, yet must give over 200 strongly coloured
    // pixels, so their glyphs keep their own colours.
    EXPECT_GT(colouredPixels(*context->image()), 200);

    auto plain = ImageContext::begin({ 80, 40 }, false, 2);
    TextLayout black("Abc", Font::systemFont(24), Color::blackColor());
    black.draw(plain->context(), { 4, 4 });
    // Black text gives no coloured pixels, yet must leave some ink, so a zero count is not just an
    // empty image.
    EXPECT_EQ(colouredPixels(*plain->image()), 0);
    EXPECT_NE(inkColumns(*plain->image()).second, -1);

    auto blue = ImageContext::begin({ 80, 40 }, false, 2);
    TextLayout blueText("Abc", Font::boldSystemFont(24), Color::blueColor());
    blueText.draw(blue->context(), { 4, 4 });
    EXPECT_GT(colouredPixels(*blue->image()), 100);
}

TEST(TextLayout, InvalidUtf8IsShownNotDropped) {
    // 0xff and 0xfe never occur in valid UTF-8. The layout must still draw something for them,
    // measuring wider than "ok" alone.
    TextLayout layout(std::string("ok\xff\xfe"), Font::systemFont(17));
    EXPECT_GT(layout.size().width, TextLayout("ok", Font::systemFont(17)).size().width);
}
