/*
 * Turns a size in points and a scale into an ARGB32 cairo surface and draws into it through a
 * GraphicsContext. The context keeps its own reference on the surface. image() flushes it and
 * copies the pixels. finish() destroys the context first, then hands the surface's reference to a
 * new Image without copying. The default scale is process-wide and atomic.
 */
#include "platform/graphics/ImageContext.h"

#include <cairo.h>

#include <atomic>
#include <cmath>
#include <utility>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/ImageSurface.h"

namespace platform {

namespace {

std::atomic<Float>& defaultScaleSetting() {
    // Built on first use; being atomic, it can be read while another thread sets it.
    static std::atomic<Float> scale { 1 };
    return scale;
}

// Pixels for a length in points: whole pixels, rounding up unless the product is within rounding
// noise of a whole number.
long pixelsFor(Float points, Float scale) {
    // For example, 10.5 points at scale 2 give exactly 21 pixels, while 10.3 at scale 3 gives
    // 30.9, rounded up to 31.
    Float pixels = points * scale;
    Float nearest = std::round(pixels);
    return std::abs(pixels - nearest) < 1e-6 ? std::lround(nearest) : std::lround(std::ceil(pixels));
}

}  // namespace

Float ImageContext::defaultScale() {
    return defaultScaleSetting().load();
}

void ImageContext::setDefaultScale(Float scale) {
    // A scale of 0 or less, or NaN, is stored as 1.
    defaultScaleSetting().store(scale > 0 ? scale : 1);
}

std::unique_ptr<ImageContext> ImageContext::begin(Size size, bool opaque, Float scale) {
    if (scale <= 0) {
        scale = defaultScale();
    }
    // The negated comparisons also turn away NaN sizes.
    if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) ||
        !std::isfinite(size.height)) {
        return nullptr;
    }
    long width = pixelsFor(size.width, scale);
    long height = pixelsFor(size.height, scale);
    // Checked before the casts to int below.
    if (width > image_codecs::maximumDimension || height > image_codecs::maximumDimension) {
        return nullptr;
    }
    cairo_surface_t* surface =
        image_surface::create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<ImageContext>(new ImageContext(surface, size, scale, opaque));
}

ImageContext::ImageContext(cairo_surface_t* surface, Size size, Float scale, bool opaque)
    : m_surface(surface), m_size(size), m_scale(scale), m_opaque(opaque) {
    m_context = std::make_unique<GraphicsContext>(m_surface, m_scale);
    if (opaque) {
        m_context->fillRect({ { 0, 0 }, m_context->size() }, Color::blackColor());
    }
}

ImageContext::~ImageContext() {
    m_context.reset();  // releases its reference on the surface first
    cairo_surface_destroy(m_surface);
}

std::shared_ptr<Image> ImageContext::image() const {
    m_context->flush();
    return Image::fromSurface(m_surface, m_scale);
}

std::shared_ptr<Image> ImageContext::finish(std::unique_ptr<ImageContext> context) {
    if (!context) {
        return nullptr;
    }
    context->m_context.reset();  // flushes and lets go of the surface
    // Leaves m_surface null, so the context's destructor releases nothing and the Image holds the
    // only reference.
    cairo_surface_t* surface = std::exchange(context->m_surface, nullptr);
    return std::shared_ptr<Image>(new Image(surface, context->m_scale));
}

}  // namespace platform
