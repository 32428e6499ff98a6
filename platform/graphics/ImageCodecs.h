#pragma once

// Internal to the graphics code: PNG and JPEG to and from cairo image surfaces.

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::image_codecs {

// New ARGB32 surfaces (one reference for the caller), or null when the bytes cannot be decoded.
cairo_surface_t* decodePng(std::span<const std::uint8_t> bytes);
cairo_surface_t* decodeJpeg(std::span<const std::uint8_t> bytes);

std::optional<std::vector<std::uint8_t>> encodePng(cairo_surface_t* surface);
// `quality` from 0 to 1; the surface must be ARGB32 or RGB24.
std::optional<std::vector<std::uint8_t>> encodeJpeg(cairo_surface_t* surface, double quality);

// The largest width or height accepted when decoding, cairo's own limit.
constexpr int maximumDimension = 32767;
// The largest pixel count accepted when decoding (a guard against bombs in small files).
constexpr std::int64_t maximumPixels = std::int64_t { 16384 } * 16384;

}  // namespace platform::image_codecs
