/*
 * Checks the project's PNG decoder against cairo's own reader on fixture files. The fixtures cover
 * colour types, bit depths, transparency chunks, interlacing, 16-bit samples and a gamma chunk.
 * Each file is read whole into memory and decoded by decodePng. Separately, cairo decodes the same
 * path and the result is wrapped as an Image. The two surfaces must then match in format, size and
 * every pixel byte.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodecs.h"

namespace {

std::filesystem::path fixture(const std::string& name) {
    // LUMARO_SOURCE_DIR must be defined by the build, so fixtures are found regardless of the
    // working directory the test runs from.
    return std::filesystem::path(LUMARO_SOURCE_DIR) / "tests/platform/graphics/png-kinds" / name;
}

// What cairo's own reader makes of the file, copied to ARGB32.
std::shared_ptr<platform::Image> decodedByCairo(const std::filesystem::path& file) {
    cairo_surface_t* decoded = cairo_image_surface_create_from_png(file.c_str());
    auto image = platform::Image::fromSurface(decoded, 1);
    cairo_surface_destroy(decoded);
    return image;
}

}  // namespace

TEST(PngReader, EveryKindOfFileGivesCairosOwnPixels) {
    const char* const files[] = { "rgb8.png",   "rgba8.png",         "gray8.png",     "grayalpha8.png",
                                  "gray1.png",  "palette4-trns.png", "rgb8-trns.png", "rgba8-interlaced.png",
                                  "rgba16.png", "rgba8-gamma1.png" };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        std::ifstream in(fixture(file), std::ios::binary);
        const std::vector<std::uint8_t> bytes { std::istreambuf_iterator<char>(in),
                                                std::istreambuf_iterator<char>() };
        // An empty read means the fixture is missing or unreadable, which would otherwise show up
        // as a confusing decode failure.
        ASSERT_FALSE(bytes.empty());
        cairo_surface_t* ours = platform::image_codecs::decodePng(bytes);
        ASSERT_NE(ours, nullptr);
        // The reference is decoded from the file path rather than from `bytes`, so the two
        // decoders share nothing but the file on disk.
        const auto reference = decodedByCairo(fixture(file));
        ASSERT_TRUE(reference);
        cairo_surface_t* theirs = reference->cairoSurface();
        ASSERT_EQ(cairo_image_surface_get_format(ours), CAIRO_FORMAT_ARGB32);
        const int width = cairo_image_surface_get_width(theirs);
        const int height = cairo_image_surface_get_height(theirs);
        ASSERT_EQ(cairo_image_surface_get_width(ours), width);
        ASSERT_EQ(cairo_image_surface_get_height(ours), height);
        for (int y = 0; y < height; ++y) {
            const auto rowOf = [y](cairo_surface_t* surface) {
                return cairo_image_surface_get_data(surface) +
                       static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
            };
            // Rows are located through each surface's own stride, since the two may pad rows
            // differently. Only the first width*4 bytes of a row are compared, so padding is
            // ignored.
            EXPECT_EQ(std::memcmp(rowOf(ours), rowOf(theirs), static_cast<std::size_t>(width) * 4), 0)
                << "row " << y;
        }
        cairo_surface_destroy(ours);
    }
}
