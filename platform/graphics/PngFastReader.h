#pragma once

// Internal to the graphics code: the fast path of PNG decoding, for the forms our bundles use (8-bit
// RGB and RGBA, not interlaced, no transparency chunk). The whole image stream is inflated in one call
// and unfiltered row by row straight into the surface's premultiplied ARGB32 pixels.
//
// It is held to libpng's path (png_reader::decodeWithLibpng): where both decode a file they give the
// same bytes, and it refuses every file libpng rejects. It refuses far more: anything unusual (a bad
// checksum anywhere, data after the image stream, an out-of-place chunk, a palette, a chunk libpng would
// warn about) goes to libpng, which then decides.

#include <cairo.h>

#include <cstdint>
#include <span>

namespace platform::png_fast_reader {

// A new ARGB32 surface (one reference for the caller), or null when the file is not one this path
// takes; null says nothing about whether the file can be decoded.
cairo_surface_t* decode(std::span<const std::uint8_t> bytes);

}  // namespace platform::png_fast_reader
