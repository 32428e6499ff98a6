#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/ContentMode.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

namespace platform {

class GestureRecognizer;
class GraphicsContext;
class Layer;
class ViewController;
class Window;

// Which parts of a view's frame follow a change of its superview's size (any combination). A change
// along one axis is shared among that axis's flexible parts in proportion to their sizes.
enum class AutoresizingMask : unsigned {
    none = 0,
    flexibleLeftMargin = 1U << 0,
    flexibleWidth = 1U << 1,
    flexibleRightMargin = 1U << 2,
    flexibleTopMargin = 1U << 3,
    flexibleHeight = 1U << 4,
    flexibleBottomMargin = 1U << 5,
};
constexpr AutoresizingMask operator|(AutoresizingMask a, AutoresizingMask b) {
    return static_cast<AutoresizingMask>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasFlag(AutoresizingMask mask, AutoresizingMask flag) {
    return (static_cast<unsigned>(mask) & static_cast<unsigned>(flag)) != 0;
}

// Options of View::animate: a curve (ease in-out when none is given) and whether the animated
// views keep taking touches while they move (they do not by default).
enum class ViewAnimationOptions : unsigned {
    none = 0,
    allowUserInteraction = 1U << 1,
    beginFromCurrentState = 1U << 2,  // always the case here: animations start from what is shown
    curveEaseInOut = 0,
    curveEaseIn = 1U << 16,
    curveEaseOut = 2U << 16,
    curveLinear = 3U << 16,
};
constexpr ViewAnimationOptions operator|(ViewAnimationOptions a, ViewAnimationOptions b) {
    return static_cast<ViewAnimationOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// A rectangle of the screen's interface: geometry, appearance (through its layer), subviews, layout,
// drawing, hit testing and the responder chain. Views are made with create() and live as long as
// someone holds them; a superview holds its subviews, a subview holds its superview weakly.
//
// Subclasses override the hooks (layoutSubviews, draw, sizeThatFits, hitTest, the move hooks and the
// responder methods); everything else is plain state.
class View : public Responder {
public:
    static std::shared_ptr<View> create(const Rect& frame = {});
    ~View() override;

    // ---- Geometry. The frame is derived from the centre, the bounds' size and the transform (the
    // bounding box of the transformed bounds); setting it sets the centre and the bounds' size.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const;
    void setBounds(const Rect& bounds);
    Point center() const;
    void setCenter(Point center);
    AffineTransform transform() const;
    void setTransform(const AffineTransform& transform);

    // ---- Appearance (kept in the layer).
    double alpha() const;
    void setAlpha(double alpha);
    bool isHidden() const;
    virtual void setHidden(bool hidden);
    std::optional<Color> backgroundColor() const;
    void setBackgroundColor(std::optional<Color> color);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const std::shared_ptr<Layer>& layer() const { return m_layer; }

    // ---- Hierarchy.
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    // The window the view is in (a window answers itself).
    virtual std::shared_ptr<Window> window() const;
    // Adds `view` on top of the other subviews (taking it from its old superview).
    void addSubview(const std::shared_ptr<View>& view);
    // Inserts `view` at `index` among the subviews (0 is the back; beyond the end is the front).
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    // Whether this view is `view` or lies inside it.
    bool isDescendantOfView(const View* view) const;
    // This view or the first view below it (depth first, subviews in order) with `tag`.
    std::shared_ptr<View> viewWithTag(int tag);

    // ---- Layout.
    AutoresizingMask autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(AutoresizingMask mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }
    // Whether autoresizing keeps this view's shape: the view takes the largest frame of its current
    // aspect ratio, centred, within the frame that its autoresizing mask gives it (round buttons stay
    // round and cards keep their proportions when a screen is stretched more one way than the other).
    // Repeated resizes start from that unfitted frame, so they never drift. Setting the frame anew
    // sets the shape anew.
    bool keepsAspectRatio() const { return m_keepsAspectRatio; }
    void setKeepsAspectRatio(bool on) { m_keepsAspectRatio = on; }
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Lays out now whatever needs it, from the highest ancestor that needs layout downwards.
    void layoutIfNeeded();
    // Hook: places the subviews (the default does nothing; autoresizing has already run).
    virtual void layoutSubviews();
    // Hook: the size that suits the view within `size` (the default answers the current size).
    virtual Size sizeThatFits(Size size) const;
    // Resizes the view, keeping its frame's origin, to sizeThatFits(its current size).
    void sizeToFit();
    // The parts of the view that the screen's unsafe areas (status bar, home indicator) cover, in
    // the view's coordinates; zero when the view is not in a window.
    EdgeInsets safeAreaInsets() const;

    // ---- Coordinates. A null view means the window's coordinates.
    Point convertPointTo(Point point, const View* view) const;
    Point convertPointFrom(Point point, const View* view) const;
    Rect convertRectTo(const Rect& rect, const View* view) const;
    Rect convertRectFrom(const Rect& rect, const View* view) const;
    // Maps this view's coordinates to the screen's (through the windows); without a window, to the
    // coordinates of the top of its hierarchy's superview space.
    AffineTransform transformToScreen() const;

    // ---- Hit testing. A view that is hidden, nearly transparent (alpha below 0.01), has user
    // interaction off or is animating without allowUserInteraction takes no touches; otherwise the
    // deepest subview under the point, front to back, or the view itself when the point is inside.
    virtual bool pointInside(Point point, const Event* event) const;
    virtual std::shared_ptr<View> hitTest(Point point, const Event* event);

    // ---- Drawing.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const Rect& rect);
    // Hook: custom drawing, in the view's coordinates over its background, clipped to its bounds.
    // `dirtyRect` is the part that needs drawing.
    virtual void draw(GraphicsContext& context, const Rect& dirtyRect);
    // Hook: whether draw() paints every point of the bounds fully opaque, so that what lies below
    // the view need not be drawn.
    virtual bool drawsOpaquelyOverBounds() const { return false; }
    // Hook: a rectangle in the root's coordinates, on whole pixels at `scale`, that draw() paints
    // fully opaque whatever lies below when the view is placed by `toRoot` (empty when unsure), so
    // that what lies below need not be drawn there.
    virtual Rect opaquePixelArea(const AffineTransform& toRoot, Float scale) const;

    // ---- Move hooks, in the order they are called when a view moves: willMoveToSuperview,
    // didMoveToWindow (for the view and every view below it, when the window changes),
    // didMoveToSuperview.
    virtual void willMoveToSuperview(const std::shared_ptr<View>& newSuperview);
    virtual void didMoveToSuperview();
    virtual void didMoveToWindow();

    // ---- Gesture recognizers.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return m_recognizers;
    }
    // Hook: asked for every recognizer about to recognize a touch that landed on this view; a
    // control answers false for recognizers of other views that would take its own taps.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer);

    // ---- Responder chain: a view controller's root view passes events to its view controller,
    // any other view to its superview.
    std::shared_ptr<Responder> nextResponder() const override;
    bool becomeFirstResponder() override;
    // The view controller whose root view this is, if any.
    std::shared_ptr<ViewController> owningViewController() const { return m_viewController.lock(); }

    // ---- Animations. Changes of frame, bounds, centre, alpha, transform and background colour made
    // inside `animations` take their new values at once and are shown moving there over `duration`
    // seconds after `delay`. `completion` runs on the main run loop when all of them have finished
    // (true), or when one of them was replaced by a later animation of the same property or its view
    // left the window (false); always later than this call, also with a duration of 0.
    static void animate(TimeInterval duration,
                        TimeInterval delay,
                        ViewAnimationOptions options,
                        const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = {});
    static void animate(TimeInterval duration,
                        const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = {});

protected:
    explicit View(const Rect& frame);
    std::shared_ptr<View> sharedView() { return std::static_pointer_cast<View>(shared_from_this()); }

private:
    friend class Layer;
    friend class Renderer;
    friend class ViewAnimator;
    friend class ViewController;

    void layerDidChange(bool geometry);
    void noteSubtreeChanged();
    View* root();
    void boundsSizeChanged(Size oldSize);
    void resizeWithOldSuperviewSize(Size oldSize, Size newSize);
    void layoutSubtreeIfNeeded();
    void detachFromSuperview();
    void forgetRenderedRects(std::vector<Rect>& into);
    void windowChanged(const std::shared_ptr<Window>& oldWindow, const std::shared_ptr<Window>& newWindow);

    std::shared_ptr<Layer> m_layer;
    std::weak_ptr<View> m_superview;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::weak_ptr<ViewController> m_viewController;
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers;
    int m_tag { 0 };
    bool m_userInteractionEnabled { true };
    ContentMode m_contentMode { ContentMode::scaleToFill };
    AutoresizingMask m_autoresizingMask { AutoresizingMask::none };
    bool m_autoresizesSubviews { true };
    bool m_keepsAspectRatio { false };
    // While the view keeps its shape: the frame that plain autoresizing gave it last.
    std::optional<Rect> m_autoresizedArea;
    bool m_needsLayout { true };
    // View animations under way that keep touches away from this view.
    int m_interactionBlockingAnimations { 0 };

    // Rendering state, kept by the Renderer.
    bool m_appearanceChanged { true };       // the layer's look changed: redraw the view and below
    std::optional<Rect> m_needsDisplayRect;  // part of the view's own drawing to redo (view coords)
    bool m_subtreeChanged { true };          // something at or below this view changed
    Rect m_renderedRect;                     // what the view covered when last drawn (root coords)
    Rect m_renderedExtent;                   // the same for the view and everything below it
    std::vector<Rect> m_pendingDamage;       // on a root: what removed views left behind
};

}  // namespace platform
