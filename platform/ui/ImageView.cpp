#include "platform/ui/ImageView.h"

#include <cairo.h>

#include "platform/graphics/GraphicsContext.h"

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

}  // namespace platform
