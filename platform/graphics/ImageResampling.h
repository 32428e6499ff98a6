#pragma once

// Internal to the graphics code: an image resampled to a size, of which only a part is made.

#include <cairo.h>

#include "platform/graphics/PixelSpans.h"

namespace platform::image_resampling {

// Whether `source` resampled to `width` x `height` can be made a part at a time (resamplePart): an
// ARGB32 or RGB24 image surface enlarged, or made smaller by less than a quarter, along each side
// (cairo's good filter then blends the two nearest pixels along each side).
bool resamplesInParts(cairo_surface_t* source, int width, int height);

// A new ARGB32 surface (one reference for the caller) holding `part` of `source` resampled to
// `width` x `height` (part in the pixels of that size), exactly the pixels of the same part of the
// whole resampled picture as cairo draws it (the good filter, the edges padded, the source operator
// over the whole size). Only where resamplesInParts holds; none when memory runs out.
cairo_surface_t* resamplePart(cairo_surface_t* source, int width, int height, const PixelRect& part);

// Writes `rect` of `target` (an ARGB32 image surface; the rectangle inside it and inside the picture)
// with `source` resampled to `width` x `height` and laid with its top left corner at (`left`, `top`)
// of the target's pixels, replacing what was there: the very pixels resamplePart makes. Only where
// resamplesInParts holds; false (nothing written) when memory runs out.
bool resampleInto(cairo_surface_t* source,
                  int width,
                  int height,
                  cairo_surface_t* target,
                  int left,
                  int top,
                  const PixelRect& rect);

}  // namespace platform::image_resampling
