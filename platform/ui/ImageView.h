#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/Tintable.h"
#include "platform/ui/View.h"

namespace platform {

// Shows an image laid into its bounds by its content mode (scale to fill by default). Setting an
// image redraws the view but does not resize it; sizeThatFits answers the image's size. An image
// view takes no touches unless told to.
//
// Template rendering draws only the image's shape, filled with the tint colour (how buttons of the
// system type and bar items show their images); an overlay colour is laid over the image's opaque
// pixels (how a pressed button darkens its image).
class ImageView : public View, public Tintable {
public:
    static std::shared_ptr<ImageView> create(const Rect& frame = {});
    // An image view of the image's size at the origin.
    static std::shared_ptr<ImageView> create(std::shared_ptr<Image> image);

    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);

    bool rendersAsTemplate() const { return m_template; }
    void setRendersAsTemplate(bool on);
    const std::optional<Color>& overlayColor() const { return m_overlay; }
    void setOverlayColor(std::optional<Color> color);

    void setTintColor(std::optional<Color> color);
    std::optional<Color> ownTintColor() const override { return m_tintColor; }
    Color tintColor() const { return effectiveTintColor(*this); }

    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& context, const Rect& dirtyRect) override;
    bool drawsOpaquelyOverBounds() const override;
    Rect opaquePixelArea(const AffineTransform& toRoot, Float scale) const override;

protected:
    explicit ImageView(const Rect& frame);

private:
    std::shared_ptr<Image> m_image;
    bool m_template { false };
    std::optional<Color> m_overlay;
    std::optional<Color> m_tintColor;
};

}  // namespace platform
