/*
 * Tests Image::named, which finds an image file by name in a folder, chooses among @2x and @3x
 * files by screen scale, and caches what it finds. The fixture clears the named cache before and
 * after each test so that results do not carry over. It writes solid-colour PNGs into a temporary
 * folder, so each case can tell from colour and scale which file was chosen.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"

using graphics_test::solidImage;
using graphics_test::writeFile;
using platform::Color;
using platform::Image;

namespace {

class ImageNamed : public ::testing::Test {
protected:
    void SetUp() override { Image::clearNamedCache(); }
    void TearDown() override { Image::clearNamedCache(); }

    // A 6 x 6 point image of `color` drawn at `scale`, saved as PNG under `file`.
    void put(const std::string& file, double scale, const Color& color) {
        // solidImage gives 6 x 6 points at the given scale, so an @2x file holds 12 x 12 pixels
        // and every file decodes back to 6 x 6 points.
        writeFile(m_folder.path() / file, *solidImage({ 6, 6 }, scale, color)->pngData());
    }

    graphics_test::TemporaryFolder m_folder;
};

}  // namespace

TEST_F(ImageNamed, FindsFilesByThePlatformsNamingRules) {
    put("Card0.png", 1, Color::redColor());
    put("GameType6.0", 1, Color::greenColor());     // a whole name without ".png"
    put("GameType6.1.png", 1, Color::blueColor());  // the same kind of name, stored with ".png"
    put("Icon.png", 1, Color::redColor());
    put("Icon@2x.png", 2, Color::greenColor());
    put("Icon@3x.png", 3, Color::blueColor());
    put("Retina@2x.png", 2, Color::greenColor());
    put("Photo.jpg", 1, Color::redColor());  // PNG bytes in a .jpg file: decoded by content
    writeFile(m_folder.path() / "Broken.png", { 1, 2, 3, 4 });

    struct Case {
        const char* name;
        double screenScale;
        bool found;
        double scale;
        Color color;
    };
    // A bare name also tries .png, and an exact file name is used as it stands. The screen scale
    // picks the matching @Nx file, and a name stored at only one scale is used at any screen
    // scale.
    const Case cases[] = {
        { "Card0.png", 2, true, 1, Color::redColor() },
        { "Card0", 2, true, 1, Color::redColor() },
        { "GameType6.0", 2, true, 1, Color::greenColor() },
        { "GameType6.1", 2, true, 1, Color::blueColor() },
        { "Icon", 3, true, 3, Color::blueColor() },
        { "Icon.png", 3, true, 3, Color::blueColor() },
        { "Icon", 2, true, 2, Color::greenColor() },
        { "Icon", 1, true, 1, Color::redColor() },
        { "Retina", 3, true, 2, Color::greenColor() },  // the nearest scale there is
        { "Retina", 1, true, 2, Color::greenColor() },
        { "Retina.png", 1, true, 2, Color::greenColor() },
        { "Photo.jpg", 2, true, 1, Color::redColor() },
        { "Card9", 2, false, 0, {} },
        { "Card0.jpg", 2, false, 0, {} },
        { "Broken", 2, false, 0, {} },
        { "", 2, false, 0, {} },
        { "/etc/passwd", 2, false, 0, {} },
    };
    // An empty name, an absolute path, an unreadable file, an absent name and a wrong extension
    // must all miss.
    for (const auto& c : cases) {
        auto image = Image::named(c.name, m_folder.path(), c.screenScale);
        // ASSERT stops the test at the first case whose found or not-found result is wrong.
        ASSERT_EQ(static_cast<bool>(image), c.found) << c.name << " @" << c.screenScale;
        if (image) {
            EXPECT_EQ(image->scale(), c.scale) << c.name << " @" << c.screenScale;
            EXPECT_EQ(image->size(), (platform::Size { 6, 6 })) << c.name;
            EXPECT_COLOR_NEAR(image->pixelColor(1, 1), c.color, 0.01) << c.name << " @" << c.screenScale;
        }
    }
}

TEST_F(ImageNamed, CachesFoundImagesButNotMisses) {
    put("Card0.png", 1, Color::redColor());
    auto first = Image::named("Card0", m_folder.path(), 2);
    ASSERT_TRUE(first);
    // The cache returns the very same shared_ptr, not a second decode.
    EXPECT_EQ(Image::named("Card0", m_folder.path(), 2), first);
    // The cache answers even after the file is gone, as the platform's does.
    std::filesystem::remove(m_folder.path() / "Card0.png");
    EXPECT_EQ(Image::named("Card0", m_folder.path(), 2), first);

    // A miss is not remembered, so the lookup after Late.png is written finds it.
    EXPECT_FALSE(Image::named("Late", m_folder.path(), 2));
    put("Late.png", 1, Color::blueColor());
    EXPECT_TRUE(Image::named("Late", m_folder.path(), 2));
}

TEST_F(ImageNamed, ScaleZeroMeansTheMainScreensScale) {
    put("Icon.png", 1, Color::redColor());
    put("Icon@3x.png", 3, Color::blueColor());
    // With no scale argument the default applies; it is set to 3 and set back to 1 right after the
    // lookup.
    platform::ImageContext::setDefaultScale(3);
    auto image = Image::named("Icon", m_folder.path());
    platform::ImageContext::setDefaultScale(1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 3);
}

TEST_F(ImageNamed, MainBundleLookupReadsTheMainBundlesFolder) {
    put("BundleProbe.png", 1, Color::greenColor());
    auto previous = platform::Bundle::main()->bundlePath();
    // The path is put back before any assertion runs, so a failing check cannot leave the main
    // bundle pointing at the temporary folder.
    platform::Bundle::setMainBundlePath(m_folder.path());
    auto image = Image::named("BundleProbe");
    platform::Bundle::setMainBundlePath(previous);
    ASSERT_TRUE(image);
    EXPECT_COLOR_NEAR(image->pixelColor(0, 0), Color::greenColor(), 0.01);
}
