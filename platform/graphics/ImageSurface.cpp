#include "platform/graphics/ImageSurface.h"

#include <memory>

#include "platform/foundation/HugePageArena.h"
#include "platform/foundation/HugePageBuffer.h"

namespace platform::image_surface {

namespace {

// The addresses of these keys name the user data that holds a surface's memory.
const cairo_user_data_key_t bufferKey {};
const cairo_user_data_key_t arenaBlockKey {};

void releaseBuffer(void* buffer) {
    std::unique_ptr<HugePageBuffer> released(static_cast<HugePageBuffer*>(buffer));
}

void releaseArenaBlock(void* block) {
    HugePageArena::shared().release(static_cast<unsigned char*>(block));
}

// A surface on `pixels`, whose `owner` `release` gives back (under `key`) when the surface is
// destroyed; null, with the owner given back at once, when cairo refuses it.
cairo_surface_t* surfaceOn(unsigned char* pixels,
                           void* owner,
                           cairo_format_t format,
                           int width,
                           int height,
                           int stride,
                           const cairo_user_data_key_t& key,
                           cairo_destroy_func_t release) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, format, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &key, owner, release) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        release(owner);
        return nullptr;
    }
    return surface;
}

}  // namespace

cairo_surface_t* create(cairo_format_t format, int width, int height, Contents contents) {
    const int stride = cairo_format_stride_for_width(format, width);
    if (width <= 0 || height <= 0 || stride <= 0) {
        return cairo_image_surface_create(format, width, height);  // cairo's own answer, errors included
    }
    const auto size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    // A surface written whole takes a block of the shared huge-page arena: a block of its own (a fresh
    // mapping of the C library's) would take a page fault every 4 KB of its first write.
    if (contents == Contents::writtenWhole && size >= HugePageArena::smallestWorthwhileBlock &&
        size <= HugePageArena::largestBlock) {
        if (unsigned char* block = HugePageArena::shared().allocate(size)) {
            if (cairo_surface_t* surface = surfaceOn(block, block, format, width, height, stride,
                                                     arenaBlockKey, releaseArenaBlock)) {
                return surface;
            }
        }
        return cairo_image_surface_create(format, width, height);
    }
    if (!HugePageBuffer::worthHugePages(size)) {
        return cairo_image_surface_create(format, width, height);
    }
    // A surface written whole has every page touched at once; one to be cleared is touched by the clearing.
    auto buffer = HugePageBuffer::allocate(size, contents == Contents::writtenWhole
                                                     ? HugePageBuffer::Touch::now
                                                     : HugePageBuffer::Touch::onFirstUse);
    if (!buffer) {
        return cairo_image_surface_create(format, width, height);
    }
    unsigned char* pixels = buffer->data();
    cairo_surface_t* surface =
        surfaceOn(pixels, buffer.release(), format, width, height, stride, bufferKey, releaseBuffer);
    if (surface == nullptr) {
        return cairo_image_surface_create(format, width, height);
    }
    if (contents == Contents::cleared) {
        // The memory is zero already, but only a paint with the clear operator tells cairo so.
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return surface;
}

}  // namespace platform::image_surface
