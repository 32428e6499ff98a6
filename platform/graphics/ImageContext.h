#pragma once

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/GraphicsContext.h"

typedef struct _cairo_surface cairo_surface_t;  // NOLINT(modernize-use-using,bugprone-reserved-identifier)

namespace platform {

class Image;

// A bitmap to draw into, from which images are taken: begin one with a size in points, an opaque
// flag and a scale, draw through its context, take the image (as often as wanted), let it go.
class ImageContext {
public:
    // None for an empty or overlarge size. A scale of 0 or less means the main screen's scale
    // (defaultScale()). A transparent context starts clear, an opaque one black.
    static std::unique_ptr<ImageContext> begin(Size size, bool opaque = false, Float scale = 0);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    GraphicsContext& context() { return *m_context; }
    Size size() const { return m_size; }
    Float scale() const { return m_scale; }
    bool isOpaque() const { return m_opaque; }

    // A copy of what is drawn so far, at the context's size and scale.
    std::shared_ptr<Image> image() const;
    // Ends `context` and hands over what it drew as an image, without copying the pixels.
    static std::shared_ptr<Image> finish(std::unique_ptr<ImageContext> context);

    // The main screen's scale, used for scale 0 and by Image::named. 1 until set (the device profile
    // sets it at start-up; tests set it as they need).
    static Float defaultScale();
    static void setDefaultScale(Float scale);

private:
    ImageContext(cairo_surface_t* surface, Size size, Float scale, bool opaque);

    cairo_surface_t* m_surface { nullptr };  // owned: one cairo reference
    std::unique_ptr<GraphicsContext> m_context;
    Size m_size;
    Float m_scale { 1 };
    bool m_opaque { false };
};

}  // namespace platform
