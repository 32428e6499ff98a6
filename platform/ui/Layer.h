#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/AnimationValue.h"
#include "platform/ui/BasicAnimation.h"

namespace platform {

class View;

// The drawing state of one view: geometry, opacity, background, rounded corners, border and shadow,
// and the animations running on them. Every view owns one layer; the layer tree is the view tree.
//
// The model values are what was set last; presentation() evaluates the running animations on the
// main run loop's clock, so under virtual time a test advances the clock and reads what is shown.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    // Every property of a layer, as set (model) or as shown at one moment (presentation).
    struct Properties {
        Point position;  // the centre of the bounds, in the superlayer's coordinates
        Rect bounds;
        AffineTransform transform;  // about the centre
        double opacity { 1 };
        bool hidden { false };
        std::optional<Color> backgroundColor;
        double cornerRadius { 0 };
        bool masksToBounds { false };
        double borderWidth { 0 };
        Color borderColor { Color::blackColor() };
        Color shadowColor { Color::blackColor() };
        double shadowOpacity { 0 };
        Size shadowOffset { 0, -3 };
        double shadowRadius { 3 };

        // The bounding box of the transformed bounds in the superlayer's coordinates.
        Rect frame() const;
        // Maps the layer's own (bounds) coordinates to the superlayer's.
        AffineTransform toSuperlayer() const;
        // The value under an animation key path, if the key path is one this layer animates.
        std::optional<AnimationValue> value(std::string_view keyPath) const;
        // Sets the value under a key path (a value of the wrong kind is ignored).
        void setValue(std::string_view keyPath, const AnimationValue& value);
    };

    static std::shared_ptr<Layer> create();
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    Point position() const { return m_model.position; }
    void setPosition(Point position);
    Rect bounds() const { return m_model.bounds; }
    void setBounds(const Rect& bounds);
    AffineTransform affineTransform() const { return m_model.transform; }
    void setAffineTransform(const AffineTransform& transform);
    Rect frame() const { return m_model.frame(); }
    double opacity() const { return m_model.opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return m_model.hidden; }
    void setHidden(bool hidden);
    const std::optional<Color>& backgroundColor() const { return m_model.backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);
    double cornerRadius() const { return m_model.cornerRadius; }
    void setCornerRadius(double radius);
    bool masksToBounds() const { return m_model.masksToBounds; }
    void setMasksToBounds(bool masks);
    double borderWidth() const { return m_model.borderWidth; }
    void setBorderWidth(double width);
    const Color& borderColor() const { return m_model.borderColor; }
    void setBorderColor(const Color& color);
    const Color& shadowColor() const { return m_model.shadowColor; }
    void setShadowColor(const Color& color);
    double shadowOpacity() const { return m_model.shadowOpacity; }
    void setShadowOpacity(double opacity);
    Size shadowOffset() const { return m_model.shadowOffset; }
    void setShadowOffset(Size offset);
    double shadowRadius() const { return m_model.shadowRadius; }
    void setShadowRadius(double radius);

    const Properties& model() const { return m_model; }
    // What is shown now (main run loop clock), or at `time`.
    Properties presentation() const;
    Properties presentationAt(TimeInterval time) const;

    // Adds a copy of `animation` under `key`, replacing (and stopping, unfinished) an animation
    // already under that key. An empty key replaces nothing and is not listed.
    void addAnimation(const std::shared_ptr<BasicAnimation>& animation, const std::string& key);
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<const BasicAnimation> animationForKey(const std::string& key) const;
    // Keys of the animations on the layer, in the order they were added.
    std::vector<std::string> animationKeys() const;
    // Whether an animation on the layer has not stopped yet (what is shown may still change).
    bool hasRunningAnimations() const;

private:
    friend class View;
    friend class ViewAnimator;
    enum class Change { geometry, appearance };
    struct Installed;

    Layer() = default;
    void changed(Change change);
    // Tells an open view-animation block that `keyPath` is about to change.
    void willChange(std::string_view keyPath);
    void animationReachedEnd(const std::shared_ptr<BasicAnimation>& animation);
    void stopAll();

    Properties m_model;
    std::vector<Installed> m_animations;
    // The view whose layer this is; cleared by the view's destructor.
    View* m_view { nullptr };
};

}  // namespace platform
