/*
 * Tests the label, image view and activity indicator. It checks their sizeThatFits results and
 * where each places its content when drawn with Renderer::drawPlaced into a scale-1 image context.
 * The pixel checks read colours back from that image. The spinner is driven by advancing the main
 * run loop's clock rather than by waiting.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Color;
using platform::Label;
using platform::Rect;
using platform::Size;

TEST(Label, SizeThatFitsGrowsWithTheTextAndWrapsWithUnlimitedLines) {
    auto label = Label::create({ 0, 0, 100, 20 });
    // Every query passes a width of 100 and a height of 0.
    EXPECT_EQ(label->sizeThatFits({ 100, 0 }), (Size {})) << "no text needs no room";

    label->setText("Short");
    Size shortSize = label->sizeThatFits({ 100, 0 });
    label->setText("A much longer text that needs many more points");
    Size longSize = label->sizeThatFits({ 100, 0 });
    // With the default line count the text stays on one line. The long text is therefore wider
    // than the 100 points offered, while the height stays one line.
    EXPECT_GT(longSize.width, shortSize.width) << "one line: the whole text's width";
    EXPECT_GT(longSize.width, 100);
    EXPECT_DOUBLE_EQ(longSize.height, shortSize.height);

    // Zero lines means no limit: the text wraps within 100 points and grows taller than two single
    // lines.
    label->setNumberOfLines(0);
    Size wrapped = label->sizeThatFits({ 100, 0 });
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GT(wrapped.height, 2 * shortSize.height) << "wrapped over several lines";

    // A two-line cap cuts the wrapped height short.
    label->setNumberOfLines(2);
    Size twoLines = label->sizeThatFits({ 100, 0 });
    EXPECT_LT(twoLines.height, wrapped.height);

    // sizeToFit gives the frame the same size that sizeThatFits reported for the current settings.
    label->sizeToFit();
    EXPECT_EQ(label->frame().size, twoLines);
}

TEST(Label, TextIsCentredVerticallyAndTakesNoTouches) {
    auto label = Label::create({ 0, 0, 200, 100 });
    label->setText("Turns");
    Rect text = label->textRect();
    // The label is 100 high, so vertically centred text has its middle near y = 50.
    EXPECT_NEAR(text.midY(), 50, 1.0);
    EXPECT_FALSE(label->isUserInteractionEnabled());
}

TEST(Label, DrawsItsTextInItsColour) {
    auto label = Label::create({ 0, 0, 120, 40 });
    label->setText("WWWW");
    label->setFont(platform::Font::boldSystemFont(30));
    label->setTextColor(Color::redColor());
    auto context = platform::ImageContext::begin({ 120, 40 }, false, 1);
    platform::Renderer::drawPlaced(context->context(), *label);
    auto image = context->image();
    int red = 0;
    for (int x = 0; x < 120; ++x) {
        for (int y = 0; y < 40; ++y) {
            Color c = image->pixelColor(x, y);
            // Counts only nearly pure, opaque red pixels, so edge pixels blended by antialiasing
            // are not counted.
            if (c.alpha > 0.9 && c.red > 0.9 && c.green < 0.1) {
                ++red;
            }
        }
    }
    // Four bold 30-point W's cover far more than 50 pixels, which leaves room for font
    // differences.
    EXPECT_GT(red, 50);
}

TEST(ImageView, SizeThatFitsIsTheImageSizeAndContentModePlacesIt) {
    auto source = platform::ImageContext::begin({ 20, 10 }, false, 1);
    source->context().fillRect({ 0, 0, 20, 10 }, Color::blueColor());
    auto view = platform::ImageView::create(Rect { 0, 0, 100, 100 });
    EXPECT_EQ(view->sizeThatFits({}), (Size {}));
    view->setImage(source->image());
    // The fitting size is the 20 × 10 image's size, not the view's.
    EXPECT_EQ(view->sizeThatFits({}), (Size { 20, 10 }));
    EXPECT_EQ(view->frame().size, (Size { 100, 100 })) << "setting an image does not resize the view";

    struct Case {
        platform::ContentMode mode;
        platform::Point blue;
        platform::Point clear;
    };
    // A point of (−1, −1) means that mode has no clear pixel to check. scaleToFill stretches the
    // image over the whole view, so (50, 5) is blue. scaleAspectFit scales it 5 times to 100 × 50
    // and centres it on y 25 to 75, so (50, 10) stays clear. center places it at x 40 to 60 and y
    // 45 to 55, so (30, 50) stays clear.
    const Case cases[] = {
        { platform::ContentMode::scaleToFill, { 50, 5 }, { -1, -1 } },
        { platform::ContentMode::scaleAspectFit, { 50, 50 }, { 50, 10 } },
        { platform::ContentMode::center, { 50, 50 }, { 30, 50 } },
    };
    for (const auto& c : cases) {
        view->setContentMode(c.mode);
        auto context = platform::ImageContext::begin({ 100, 100 }, false, 1);
        platform::Renderer::drawPlaced(context->context(), *view);
        auto image = context->image();
        EXPECT_PIXEL(*image, c.blue, Color::blueColor());
        if (c.clear.x >= 0) {
            EXPECT_PIXEL(*image, c.clear, Color::clearColor());
        }
    }
}

TEST(ActivityIndicatorView, SpinsOnTheRunLoopClockAndHidesWhenStopped) {
    auto spinner = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::large);
    // The large style fixes the frame at 37 × 37.
    EXPECT_EQ(spinner->frame().size, (Size { 37, 37 }));
    EXPECT_TRUE(spinner->isHidden()) << "hides when stopped by default";
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    int first = spinner->currentStep();
    platform::RunLoop::main().advance(0.25);
    // A quarter second moves the spinner 3 of its 12 steps, wrapping around past step 11.
    EXPECT_EQ(spinner->currentStep(), (first + 3) % 12);
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_TRUE(spinner->isHidden());

    // Turning hidesWhenStopped off shows a spinner that has already stopped.
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
}
