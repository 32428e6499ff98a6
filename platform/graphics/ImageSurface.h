#pragma once

// Internal to the graphics code: cairo image surfaces whose pixels are on huge pages when they are
// large enough to gain from it.

#include <cairo.h>

namespace platform::image_surface {

// What a new surface holds when it is handed over.
enum class Contents {
    // Clear (every pixel zero), and known to cairo to be clear, exactly as its own new surfaces: cairo
    // draws on a surface it knows to be clear in other ways, whose results may differ in the last bit.
    cleared,
    // Unspecified: the caller writes every pixel before anything reads it (a paint with the source
    // operator over the whole surface, or its own writes followed by cairo_surface_mark_dirty).
    writtenWhole,
};

// A new image surface (one reference for the caller) with cairo's own stride for the format and width;
// check its status as with cairo_image_surface_create. Pixels of a megabyte and more live on a
// HugePageBuffer that the surface releases when it is destroyed; smaller ones are cairo's own.
cairo_surface_t* create(cairo_format_t format, int width, int height, Contents contents = Contents::cleared);

}  // namespace platform::image_surface
