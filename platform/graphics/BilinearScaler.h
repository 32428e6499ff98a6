#pragma once

// Internal to the graphics code: the bilinear enlargement of premultiplied 32-bit pixels by a scale
// (no rotation, no shear), with the edges padded, written over a rectangle: byte for byte what
// pixman's bilinear filter makes for such a transform with the source operator, several times
// faster where the processor has AVX2.
//
// The arithmetic, as pixman defines it: a pixel's place in the source is its middle transformed to
// the source in 16.16 fixed point, less half a pixel; the two neighbours along each side are the
// whole part of that place and the next (clamped to the picture: the padded edges), weighted by the
// seven bits below the fraction's top (`w` and 128 - `w`). Each channel is blended down the columns
// first and across second, all in exact integers, and the sum (scaled by 2^14) is truncated.

#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::bilinear_scaler {

// Premultiplied 32-bit pixels, `stride` bytes from a row to the next.
struct Pixels {
    const std::uint32_t* data { nullptr };
    int width { 0 };
    int height { 0 };
    std::ptrdiff_t stride { 0 };
};

// Where the first pixel written samples the source and how far each next pixel moves along each
// side, in 16.16 fixed point: `firstX`/`firstY` are the transformed middle of that pixel less half a
// source pixel, `stepX`/`stepY` the transform's scale.
struct Sampling {
    std::int32_t firstX { 0 };
    std::int32_t firstY { 0 };
    std::int32_t stepX { 0 };
    std::int32_t stepY { 0 };
};

// The sampling of the pixels from (`x`, `y`) on, in the target's pixels that `transform` takes to the
// source's, exactly as pixman computes it; none unless `transform` only scales (and moves).
std::optional<Sampling> samplingOf(const pixman_transform_t& transform, int x, int y);

// Whether `scale` writes with the processor's vector instructions (AVX2) rather than plain loops.
bool usesVectorInstructions();

// Whether `scale` covers this sampling of `width` x `height` pixels: steps that move forward along
// both sides and places that stay inside 16.16 fixed point, as pixman's own bilinear loops need.
bool covers(const Sampling& sampling, int width, int height);

// Where the pixels are written: `width` x `height` of them from `data`, `stride` bytes from a row to
// the next.
struct Target {
    std::uint32_t* data { nullptr };
    std::ptrdiff_t stride { 0 };
    int width { 0 };
    int height { 0 };
};

// Writes `target` with `source` sampled bilinearly as `sampling` says. Only where covers() holds for
// the target's size and `source` holds pixels.
void scale(const Pixels& source, const Sampling& sampling, const Target& target);

// The same pixels through the plain loops only, whatever the processor (so that both are tested).
void scalePlain(const Pixels& source, const Sampling& sampling, const Target& target);

}  // namespace platform::bilinear_scaler
