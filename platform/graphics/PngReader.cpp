#include "platform/graphics/PngReader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <vector>

#include "platform/graphics/ImageSurface.h"
#include "platform/graphics/PngFastReader.h"
#include "platform/graphics/PremultipliedPixel.h"

namespace platform::png_reader {

namespace {

constexpr std::size_t bitDepthOffset = 24;  // in the header chunk, after the width and height

struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t offset { 0 };
};

void readBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->offset < length) {
        png_error(png, "truncated");
    }
    std::copy_n(source->bytes.begin() + static_cast<std::ptrdiff_t>(source->offset), length, data);
    source->offset += length;
}

// Errors jump back to decode's setjmp without a word on the standard error; warnings about damaged
// but readable data are not worth one either.
[[noreturn]] void fail(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

void ignore(png_structp /*png*/, png_const_charp /*message*/) {}

// Bytes R, G, B, A of each pixel, in place, to native-endian premultiplied 32-bit pixels.
void premultiplyRow(unsigned char* row, int width) {
    auto* pixels = reinterpret_cast<std::uint32_t*>(row);
    for (int x = 0; x < width; ++x) {
        const unsigned char* bytes = row + static_cast<std::ptrdiff_t>(x) * 4;
        pixels[x] = premultiplied_pixel::fromStraight(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
}

}  // namespace

bool decodes(std::span<const std::uint8_t> bytes) {
    return bytes.size() > bitDepthOffset && bytes[bitDepthOffset] <= 8;
}

cairo_surface_t* decode(std::span<const std::uint8_t> bytes) {
    if (cairo_surface_t* surface = png_fast_reader::decode(bytes)) {
        return surface;
    }
    return decodeWithLibpng(bytes);
}

cairo_surface_t* decodeWithLibpng(std::span<const std::uint8_t> bytes) {
    Source source { bytes };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    // Only C objects, a volatile pointer and a vector made before the setjmp and never reseated after
    // it live across a jump back.
    cairo_surface_t* volatile surface = nullptr;
    const auto rows = std::make_unique<std::vector<png_bytep>>();
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (surface != nullptr) {
            cairo_surface_destroy(surface);
        }
        return nullptr;
    }
    png_set_read_fn(png, &source, readBytes);
    png_read_info(png, info);
    const png_byte colourType = png_get_color_type(png, info);
    const png_byte depth = png_get_bit_depth(png, info);
    // Every kind becomes 8-bit R, G, B, A.
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_tRNS_to_alpha(png);
    }
    if (depth < 8) {
        png_set_packing(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_interlace_handling(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != std::size_t { png_get_image_width(png, info) } * 4) {
        png_error(png, "unexpected pixel layout");
    }
    const auto width = static_cast<int>(png_get_image_width(png, info));
    const auto height = static_cast<int>(png_get_image_height(png, info));
    // Every pixel is written below, and R, G, B, A bytes take as much room as cairo's 32-bit pixels.
    surface =
        image_surface::create(CAIRO_FORMAT_ARGB32, width, height, image_surface::Contents::writtenWhole);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        png_error(png, "no surface");
    }
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    rows->resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        (*rows)[static_cast<std::size_t>(y)] = data + static_cast<std::ptrdiff_t>(y) * stride;
    }
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    for (int y = 0; y < height; ++y) {
        premultiplyRow((*rows)[static_cast<std::size_t>(y)], width);
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace platform::png_reader
