#include "platform/graphics/ImageSurface.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>

#include "platform/foundation/HugePageBuffer.h"

namespace platform::image_surface {

namespace {

// The address of this key names the user data that holds a surface's buffer.
const cairo_user_data_key_t bufferKey {};

void releaseBuffer(void* buffer) {
    std::unique_ptr<HugePageBuffer> released(static_cast<HugePageBuffer*>(buffer));
}

// From this size on, the C library's allocator gives a block a fresh mapping of its own, which
// calloc hands over zero without writing it: nothing is in memory until the first write of each page.
constexpr std::size_t kFreshMappingSize = std::size_t { 128 } * 1024;

// Faults in the whole pages inside a block about to be written whole, in one call: a fault at each
// page's first write costs much more than faulting them all in at once. Advice only: the contents
// stay.
void populatePagesInside(unsigned char* block, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + size) / page * page;
    if (end > begin) {
        madvise(block + (begin - start), end - begin, MADV_POPULATE_WRITE);
    }
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace

cairo_surface_t* create(cairo_format_t format, int width, int height, Contents contents) {
    const int stride = cairo_format_stride_for_width(format, width);
    if (width <= 0 || height <= 0 || stride <= 0) {
        return cairo_image_surface_create(format, width, height);  // cairo's own answer, errors included
    }
    const auto size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    if (!HugePageBuffer::worthHugePages(size)) {
        cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
        if (contents == Contents::writtenWhole && size >= kFreshMappingSize &&
            cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            populatePagesInside(cairo_image_surface_get_data(surface), size);
        }
        return surface;
    }
    // A surface written whole has every page touched at once; one to be cleared is touched by the clearing.
    auto buffer = HugePageBuffer::allocate(size, contents == Contents::writtenWhole
                                                     ? HugePageBuffer::Touch::now
                                                     : HugePageBuffer::Touch::onFirstUse);
    if (!buffer) {
        return cairo_image_surface_create(format, width, height);
    }
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(buffer->data(), format, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &bufferKey, buffer.get(), releaseBuffer) !=
            CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return cairo_image_surface_create(format, width, height);
    }
    (void)buffer.release();  // the surface owns it now, until releaseBuffer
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
