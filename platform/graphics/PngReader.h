#pragma once

// Internal to the graphics code: PNG files of up to 8 bits a sample decoded straight into cairo's
// premultiplied ARGB32 pixels, on a surface of image_surface::create (huge pages when large).

#include <cairo.h>

#include <cstdint>
#include <span>

namespace platform::png_reader {

// True for files this reader decodes (bit depths up to 8); others go to cairo's reader.
bool decodes(std::span<const std::uint8_t> bytes);

// A new ARGB32 surface (one reference for the caller) with the pixels cairo's own reader gives
// (palettes, grey and transparency expanded; colours premultiplied, rounded as cairo does), or null
// when the bytes cannot be decoded. The caller has checked the dimensions. The common forms take
// png_fast_reader's path, every other file (and every one it refuses) libpng's.
cairo_surface_t* decode(std::span<const std::uint8_t> bytes);

// The same through libpng alone: the reference the fast path is held to.
cairo_surface_t* decodeWithLibpng(std::span<const std::uint8_t> bytes);

}  // namespace platform::png_reader
