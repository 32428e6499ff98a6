#include "platform/graphics/ImageResampling.h"

#include <pixman.h>

#include <cmath>
#include <cstdint>

#include "platform/graphics/BilinearScaler.h"
#include "platform/graphics/ImageSurface.h"

namespace platform::image_resampling {

namespace {

// Above this ratio of source pixels to resampled pixels along a side, the good filter no longer
// blends two neighbours but averages a box of them.
constexpr double kLargestBilinearStep = 1 / 0.75;

pixman_fixed_t toFixed(double value) {
    return static_cast<pixman_fixed_t>(std::lrint(value * 65536.0));
}

// The transform from resampled pixels to source pixels (`toSource`) in pixman's fixed point, as cairo
// sets it for a scale drawn over the whole `width` x `height`: rounded to fixed point, then its
// translation corrected so that the rounded transform agrees with the exact one at the middle of the
// whole picture (cairo's own matrix arithmetic, step for step). Every part uses this one transform,
// so its pixels are those of the whole.
pixman_transform_t wholePictureTransform(const cairo_matrix_t& toSource, int width, int height) {
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = toFixed(toSource.xx);
    transform.matrix[1][1] = toFixed(toSource.yy);
    cairo_matrix_t fromSource = toSource;
    if (cairo_matrix_invert(&fromSource) != CAIRO_STATUS_SUCCESS) {
        return transform;
    }
    const double middleX = width / 2.0;
    const double middleY = height / 2.0;
    constexpr int kCorrections = 5;
    for (int i = 0; i < kCorrections; ++i) {
        pixman_vector_t point { { toFixed(middleX), toFixed(middleY), pixman_fixed_1 } };
        if (!pixman_transform_point_3d(&transform, &point)) {
            break;
        }
        // Where the rounded transform's answer lies in resampled pixels, its error there, and that
        // error in source pixels.
        double x = pixman_fixed_to_double(point.vector[0]);
        double y = pixman_fixed_to_double(point.vector[1]);
        cairo_matrix_transform_point(&fromSource, &x, &y);
        x -= middleX;
        y -= middleY;
        cairo_matrix_transform_distance(&toSource, &x, &y);
        const pixman_fixed_t dx = toFixed(x);
        const pixman_fixed_t dy = toFixed(y);
        transform.matrix[0][2] -= dx;
        transform.matrix[1][2] -= dy;
        if (dx == 0 && dy == 0) {
            break;
        }
    }
    return transform;
}

}  // namespace

bool resamplesInParts(cairo_surface_t* source, int width, int height) {
    if (source == nullptr || cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE || width <= 0 ||
        height <= 0) {
        return false;
    }
    const cairo_format_t format = cairo_image_surface_get_format(source);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        return false;
    }
    const int sourceWidth = cairo_image_surface_get_width(source);
    const int sourceHeight = cairo_image_surface_get_height(source);
    if (sourceWidth <= 0 || sourceHeight <= 0 || (sourceWidth == width && sourceHeight == height)) {
        return false;
    }
    return static_cast<double>(sourceWidth) / width < kLargestBilinearStep &&
           static_cast<double>(sourceHeight) / height < kLargestBilinearStep;
}

namespace {

// The transform from the pixels of `source` resampled to `width` x `height` to its own pixels.
pixman_transform_t transformFor(cairo_surface_t* source, int width, int height) {
    // cairo's own scale: the inverse of the scale from source to resampled pixels.
    cairo_matrix_t toSource;
    cairo_matrix_init_scale(&toSource, static_cast<double>(width) / cairo_image_surface_get_width(source),
                            static_cast<double>(height) / cairo_image_surface_get_height(source));
    cairo_matrix_invert(&toSource);
    return wholePictureTransform(toSource, width, height);
}

// Writes `to` (an ARGB32 image surface) at (`toX`, `toY`), `from.width` x `from.height` pixels, with the
// pixels at (`from.x`, `from.y`) of `source` resampled as `transform` says, through the platform's own
// bilinear loops (pixman's very bytes). False, nothing written, where they do not apply: a processor
// without their vector instructions, a source without alpha, or a sampling outside what they cover.
bool compositeWithOwnLoops(cairo_surface_t* source,
                           const pixman_transform_t& transform,
                           cairo_surface_t* to,
                           const PixelRect& from,
                           int toX,
                           int toY) {
    // Without the vector instructions pixman's own vector loops are faster than the plain ones.
    if (!bilinear_scaler::usesVectorInstructions() ||
        cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32) {
        return false;
    }
    const auto sampling = bilinear_scaler::samplingOf(transform, from.x, from.y);
    if (!sampling || !bilinear_scaler::covers(*sampling, from.width, from.height)) {
        return false;
    }
    const bilinear_scaler::Pixels pixels {
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(source)),
        cairo_image_surface_get_width(source), cairo_image_surface_get_height(source),
        cairo_image_surface_get_stride(source)
    };
    const std::ptrdiff_t stride = cairo_image_surface_get_stride(to);
    auto* target = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(to) + toY * stride +
                                                    static_cast<std::ptrdiff_t>(toX) * 4);
    bilinear_scaler::scale(pixels, *sampling, { target, stride, from.width, from.height });
    return true;
}

// Writes `to` (an ARGB32 image surface) at (`toX`, `toY`), `w` x `h` pixels, with the pixels at
// (`fromX`, `fromY`) of `source` resampled to `width` x `height`. False when memory runs out.
bool composite(cairo_surface_t* source,
               int width,
               int height,
               cairo_surface_t* to,
               const PixelRect& from,
               int toX,
               int toY) {
    cairo_surface_flush(source);
    cairo_surface_flush(to);
    // Each pixel is sampled at its place in the whole picture.
    const pixman_transform_t transform = transformFor(source, width, height);
    if (compositeWithOwnLoops(source, transform, to, from, toX, toY)) {
        cairo_surface_mark_dirty_rectangle(to, toX, toY, from.width, from.height);
        return true;
    }
    const pixman_format_code_t sourceFormat =
        cairo_image_surface_get_format(source) == CAIRO_FORMAT_ARGB32 ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8;
    pixman_image_t* in = pixman_image_create_bits(
        sourceFormat, cairo_image_surface_get_width(source), cairo_image_surface_get_height(source),
        reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(source)),
        cairo_image_surface_get_stride(source));
    pixman_image_t* out = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, cairo_image_surface_get_width(to), cairo_image_surface_get_height(to),
        reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(to)),
        cairo_image_surface_get_stride(to));
    const bool made = in != nullptr && out != nullptr;
    if (made) {
        pixman_image_set_transform(in, &transform);
        pixman_image_set_filter(in, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(in, PIXMAN_REPEAT_PAD);
        pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, from.x, from.y, 0, 0, toX, toY, from.width,
                                 from.height);
    }
    if (in != nullptr) {
        pixman_image_unref(in);
    }
    if (out != nullptr) {
        pixman_image_unref(out);
    }
    if (made) {
        cairo_surface_mark_dirty_rectangle(to, toX, toY, from.width, from.height);
    }
    return made;
}

}  // namespace

cairo_surface_t* resamplePart(cairo_surface_t* source, int width, int height, const PixelRect& part) {
    cairo_surface_t* target = image_surface::create(CAIRO_FORMAT_ARGB32, part.width, part.height,
                                                    image_surface::Contents::writtenWhole);
    if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS ||
        !composite(source, width, height, target, part, 0, 0)) {
        cairo_surface_destroy(target);
        return nullptr;
    }
    return target;
}

bool resampleInto(cairo_surface_t* source,
                  int width,
                  int height,
                  cairo_surface_t* target,
                  int left,
                  int top,
                  const PixelRect& rect) {
    return composite(source, width, height, target, { rect.x - left, rect.y - top, rect.width, rect.height },
                     rect.x, rect.y);
}

}  // namespace platform::image_resampling
