#include "platform/graphics/ImageCodecs.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <memory>

#include "platform/graphics/ImageSurface.h"

namespace platform::image_codecs {

namespace {

// Cairo's ARGB32 pixel, one native-endian 32-bit word, as libjpeg-turbo's byte order names it.
constexpr J_COLOR_SPACE nativeArgbWithAlpha =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
constexpr J_COLOR_SPACE nativeArgbIgnoringAlpha =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

bool acceptableDimensions(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= maximumDimension && height <= maximumDimension &&
           width * height <= maximumPixels;
}

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// setjmp of the call in progress. Only C objects live between the setjmp and the jump.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void jpegOutputMessage(j_common_ptr /*info*/) {
    // Warnings about damaged but readable data are not worth a log line.
}

// Converts any image surface to a new ARGB32 one (consumes the caller's reference).
cairo_surface_t* toArgb32(cairo_surface_t* surface) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
        return surface;
    }
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    cairo_surface_t* converted =
        image_surface::create(CAIRO_FORMAT_ARGB32, width, height, image_surface::Contents::writtenWhole);
    cairo_t* cr = cairo_create(converted);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (cairo_surface_status(converted) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(converted);
        return nullptr;
    }
    return converted;
}

struct PngReader {
    std::span<const std::uint8_t> bytes;
    std::size_t offset { 0 };
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    if (reader->bytes.size() - reader->offset < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::copy_n(reader->bytes.begin() + static_cast<std::ptrdiff_t>(reader->offset), length, data);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writePng(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Width and height from a PNG's header chunk, checked before cairo allocates the pixels.
bool pngDimensionsAcceptable(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 24) {
        return false;
    }
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t { bytes[at] } << 24) | (std::uint32_t { bytes[at + 1] } << 16) |
               (std::uint32_t { bytes[at + 2] } << 8) | std::uint32_t { bytes[at + 3] };
    };
    return acceptableDimensions(be32(16), be32(20));
}

}  // namespace

cairo_surface_t* decodePng(std::span<const std::uint8_t> bytes) {
    if (!pngDimensionsAcceptable(bytes)) {
        return nullptr;
    }
    PngReader reader { bytes };
    return toArgb32(cairo_image_surface_create_from_png_stream(readPng, &reader));
}

cairo_surface_t* decodeJpeg(std::span<const std::uint8_t> bytes) {
    jpeg_decompress_struct info {};
    JpegErrorManager error {};
    cairo_surface_t* volatile surface = nullptr;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpegErrorExit;
    error.base.output_message = jpegOutputMessage;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        if (surface) {
            cairo_surface_destroy(surface);
        }
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        !acceptableDimensions(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = nativeArgbWithAlpha;  // alpha comes out opaque
    jpeg_start_decompress(&info);
    surface =
        image_surface::create(CAIRO_FORMAT_ARGB32, static_cast<int>(info.output_width),
                              static_cast<int>(info.output_height), image_surface::Contents::writtenWhole);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        jpeg_destroy_decompress(&info);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = data + static_cast<std::ptrdiff_t>(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    cairo_surface_mark_dirty(surface);
    return surface;
}

namespace {

void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushPngBytes(png_structp /*png*/) {}

bool everyPixelOpaque(const unsigned char* data, int width, int height, int stride) {
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) != 0xff) {
                return false;
            }
        }
    }
    return true;
}

// One row of cairo's native 32-bit pixels as PNG bytes: RGB when opaque, else RGBA with the colours
// un-premultiplied (rounded to nearest).
void pngRow(const std::uint32_t* pixels, int width, bool opaque, png_bytep out) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = pixels[x];
        const std::uint32_t alpha = opaque ? 0xff : pixel >> 24;
        std::uint32_t red = (pixel >> 16) & 0xff;
        std::uint32_t green = (pixel >> 8) & 0xff;
        std::uint32_t blue = pixel & 0xff;
        if (alpha == 0) {
            red = green = blue = 0;
        } else if (alpha != 0xff) {
            red = (red * 255 + alpha / 2) / alpha;
            green = (green * 255 + alpha / 2) / alpha;
            blue = (blue * 255 + alpha / 2) / alpha;
        }
        *out++ = static_cast<png_byte>(red);
        *out++ = static_cast<png_byte>(green);
        *out++ = static_cast<png_byte>(blue);
        if (!opaque) {
            *out++ = static_cast<png_byte>(alpha);
        }
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodePng(cairo_surface_t* surface) {
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        std::vector<std::uint8_t> out;
        if (cairo_surface_write_to_png_stream(surface, writePng, &out) != CAIRO_STATUS_SUCCESS) {
            return std::nullopt;
        }
        return out;
    }
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (data == nullptr || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const bool opaque = format == CAIRO_FORMAT_RGB24 || everyPixelOpaque(data, width, height, stride);
    // Made before the setjmp and never reseated after it, so that a jump back leaves them valid.
    const auto out = std::make_unique<std::vector<std::uint8_t>>();
    const auto row =
        std::make_unique<std::vector<png_byte>>(static_cast<std::size_t>(width) * (opaque ? 3 : 4));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, out.get(), appendPngBytes, flushPngBytes);
    // Pictures of the screen are large and written while a person or a script waits: the fastest
    // compression, with one cheap filter, keeps them quick to write at a modest size.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        pngRow(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride), width,
               opaque, row->data());
        png_write_row(png, row->data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::move(*out);
}

std::optional<std::vector<std::uint8_t>> encodeJpeg(cairo_surface_t* surface, double quality) {
    cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        return std::nullopt;
    }
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    if (!data) {
        return std::nullopt;
    }

    jpeg_compress_struct info {};
    JpegErrorManager error {};
    // Written by libjpeg through the pointers handed to jpeg_mem_dest; malloc'd by it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpegErrorExit;
    error.base.output_message = jpegOutputMessage;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&info);
        // libjpeg allocated the buffer with malloc.
        std::free(buffer);  // NOLINT(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(cairo_image_surface_get_width(surface));
    info.image_height = static_cast<JDIMENSION>(cairo_image_surface_get_height(surface));
    // Premultiplied pixels read without their alpha are the colours laid over black.
    info.input_components = 4;
    info.in_color_space = nativeArgbIgnoringAlpha;
    jpeg_set_defaults(&info);
    int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    jpeg_set_quality(&info, std::max(q, 1), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg does not write through the row pointer; its type only lacks the const.
        auto* row = const_cast<JSAMPLE*>(data + static_cast<std::ptrdiff_t>(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // libjpeg allocated the buffer with malloc.
    std::free(buffer);  // NOLINT(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
    return out;
}

}  // namespace platform::image_codecs
