#include "platform/ui/ImageView.h"

#include <cairo.h>

#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PixelSpans.h"

namespace platform {

namespace {

// Fills the opaque shape of what `drawShape` draws with `color`.
template <typename Fn>
void fillShape(GraphicsContext& context, const Color& color, Fn drawShape) {
    cairo_t* cr = context.cairoContext();
    cairo_save(cr);
    cairo_push_group(cr);
    drawShape();
    cairo_pattern_t* mask = cairo_pop_group(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * context.alpha());
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(cr);
}

}  // namespace

std::shared_ptr<ImageView> ImageView::create(const Rect& frame) {
    return std::shared_ptr<ImageView>(new ImageView(frame));
}

std::shared_ptr<ImageView> ImageView::create(std::shared_ptr<Image> image) {
    Size size = image ? image->size() : Size {};
    auto view = create(Rect { Point {}, size });
    view->setImage(std::move(image));
    return view;
}

ImageView::ImageView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void ImageView::setImage(std::shared_ptr<Image> image) {
    assertMainThread();
    if (image == m_image) {
        return;
    }
    m_image = std::move(image);
    setNeedsDisplay();
}

void ImageView::setRendersAsTemplate(bool on) {
    if (on == m_template) {
        return;
    }
    m_template = on;
    setNeedsDisplay();
}

void ImageView::setOverlayColor(std::optional<Color> color) {
    if (color == m_overlay) {
        return;
    }
    m_overlay = color;
    setNeedsDisplay();
}

void ImageView::setTintColor(std::optional<Color> color) {
    if (color == m_tintColor) {
        return;
    }
    m_tintColor = color;
    tintColorDidChange(*this);
}

Size ImageView::sizeThatFits(Size) const {
    return m_image ? m_image->size() : Size {};
}

void ImageView::draw(GraphicsContext& context, const Rect&) {
    if (!m_image) {
        return;
    }
    Rect b = bounds();
    ContentMode mode = contentMode();
    auto drawImage = [&] { context.drawImage(*m_image, b, mode); };
    if (m_template) {
        fillShape(context, tintColor(), drawImage);
    } else {
        drawImage();
    }
    if (m_overlay) {
        fillShape(context, *m_overlay, drawImage);
    }
}

bool ImageView::drawsOpaquelyOverBounds() const {
    // Only the modes that fill the bounds; a template or an overlay paints no more than the image.
    const ContentMode mode = contentMode();
    return m_image && !m_template &&
           (mode == ContentMode::scaleToFill || mode == ContentMode::scaleAspectFill) && m_image->isOpaque();
}

Rect ImageView::opaquePixelArea(const AffineTransform& toRoot, Float scale) const {
    // A plain image moved by translation alone is laid on whole pixels by the context, resampled to
    // the pixels it covers; its opaque rectangle there is found once per picture.
    if (!m_image || m_template || toRoot.a != 1 || toRoot.d != 1 || toRoot.b != 0 || toRoot.c != 0 ||
        scale <= 0) {
        return {};
    }
    const Rect b = bounds();
    const Rect target = contentRect(contentMode(), m_image->size(), b);
    const Float left = std::round((target.minX() + toRoot.tx) * scale);
    const Float top = std::round((target.minY() + toRoot.ty) * scale);
    const Float width = std::round((target.maxX() + toRoot.tx) * scale) - left;
    const Float height = std::round((target.maxY() + toRoot.ty) * scale) - top;
    if (width < 1 || height < 1 || width > GraphicsContext::maxPixelGridSide ||
        height > GraphicsContext::maxPixelGridSide) {
        return {};
    }
    // Two pixels in from each side: the drawing rounds the same edges by its own arithmetic.
    constexpr int kMargin = 2;
    PixelRect r;
    if (m_image->isOpaque() && m_image->scalesInParts(static_cast<int>(width), static_cast<int>(height))) {
        // Blending opaque neighbours gives opaque pixels: no need to resample the whole picture here.
        r = { 0, 0, static_cast<int>(width), static_cast<int>(height) };
    } else {
        cairo_surface_t* surface =
            m_image->surfaceScaledTo(static_cast<int>(width), static_cast<int>(height));
        auto spans = PixelSpans::of(surface);
        cairo_surface_destroy(surface);
        r = spans ? spans->opaqueRect() : PixelRect {};
    }
    if (r.width <= 2 * kMargin || r.height <= 2 * kMargin) {
        return {};
    }
    const Rect area { (left + r.x + kMargin) / scale, (top + r.y + kMargin) / scale,
                      (r.width - 2 * kMargin) / scale, (r.height - 2 * kMargin) / scale };
    return area.intersection(toRoot.applyToRect(b));  // the drawing is clipped to the bounds
}

}  // namespace platform
