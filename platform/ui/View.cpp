/*
 * Implements views on top of their layers: geometry, opacity, visibility, colour and clipping are
 * read from and written to the layer, while the view keeps the hierarchy, autoresizing, layout
 * flags, gesture recognizers and the renderer's bookkeeping. A change of bounds size autoresizes
 * the subviews and marks layout and display. Most changes set m_subtreeChanged on the view and
 * every ancestor, so a renderer can find what to redraw from the root down. Moving a view detaches
 * it, recording what it covered as damage on its old root, inserts it, then runs windowChanged
 * through the subtree between willMoveToSuperview and didMoveToSuperview. Coordinate conversions
 * all pass through the screen, composing each layer's transform to its superlayer up the chain.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Shares `delta` among the flexible parts of one axis in proportion to their sizes (equally when
// they have no size). Answers the changes of the leading margin and of the length.
std::pair<double, double> distribute(double leading,
                                     double length,
                                     double trailing,
                                     bool flexLeading,
                                     bool flexLength,
                                     bool flexTrailing,
                                     double delta) {
    // Example: leading 10, length 100, trailing 90, all flexible, delta 40: total 200, so the
    // margin grows by 2, the length by 20, and the trailing margin takes the remaining 18.
    double total = (flexLeading ? leading : 0) + (flexLength ? length : 0) + (flexTrailing ? trailing : 0);
    int count = (flexLeading ? 1 : 0) + (flexLength ? 1 : 0) + (flexTrailing ? 1 : 0);
    // With no flexible part the change is not absorbed; the early return also keeps delta / count
    // from dividing by zero.
    if (count == 0 || delta == 0) {
        return { 0, 0 };
    }
    auto share = [&](bool flexible, double size) {
        if (!flexible) {
            return 0.0;
        }
        // All flexible parts of size zero share the change equally, e.g. two of them and delta 30
        // give 15 each.
        return total > 0 ? delta * size / total : delta / count;
    };
    // The trailing share is not returned; the trailing margin is simply whatever is left once the
    // origin and length have moved.
    return { share(flexLeading, leading), share(flexLength, length) };
}

}  // namespace

std::shared_ptr<View> View::create(const Rect& frame) {
    return std::shared_ptr<View>(new View(frame));
}

// The layer's bounds start at the origin with the frame's size and its position is the frame's
// centre, so frame() reproduces `frame` while the transform is identity.
View::View(const Rect& frame) : m_layer(Layer::create()) {
    m_layer->m_view = this;
    m_layer->m_model.bounds = { 0, 0, frame.width(), frame.height() };
    m_layer->m_model.position = frame.center();
}

View::~View() {
    // The layer holds a raw pointer back to the view; clearing it here stops a layer that outlives
    // the view from reaching it.
    m_layer->m_view = nullptr;
    for (const auto& recognizer : m_recognizers) {
        recognizer->m_view.reset();
    }
}

// ---- Geometry

Rect View::frame() const {
    return m_layer->frame();
}

void View::setFrame(const Rect& frame) {
    assertMainThread();
    // A frame set by hand drops the remembered autoresized area, so keepsAspectRatio takes its
    // shape from this frame from now on.
    m_autoresizedArea.reset();
    Size oldSize = m_layer->bounds().size;
    AffineTransform t = m_layer->affineTransform();
    Size size = frame.size;
    if (!t.isIdentity()) {
        // The bounds keep their size under a rotation; under a scale they take the unscaled size.
        if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) {
            // Example: a scale of 2 on both axes and a frame 200 wide give bounds 100 wide.
            size = { frame.width() / std::abs(t.a), frame.height() / std::abs(t.d) };
        } else {
            // Under a rotation or shear only the centre moves.
            size = oldSize;
        }
    }
    Rect b = m_layer->bounds();
    m_layer->setBounds({ b.origin, size });
    m_layer->setPosition(frame.center());
    // Autoresizing, layout and redraw run only on a real size change, not on a pure move.
    if (size != oldSize) {
        boundsSizeChanged(oldSize);
    }
}

Rect View::bounds() const {
    return m_layer->bounds();
}

void View::setBounds(const Rect& bounds) {
    assertMainThread();
    Size oldSize = m_layer->bounds().size;
    m_layer->setBounds(bounds);
    if (bounds.size != oldSize) {
        boundsSizeChanged(oldSize);
    }
}

Point View::center() const {
    return m_layer->position();
}

void View::setCenter(Point center) {
    assertMainThread();
    m_layer->setPosition(center);
}

AffineTransform View::transform() const {
    return m_layer->affineTransform();
}

void View::setTransform(const AffineTransform& transform) {
    assertMainThread();
    m_layer->setAffineTransform(transform);
}

void View::boundsSizeChanged(Size oldSize) {
    Size newSize = m_layer->bounds().size;
    if (m_autoresizesSubviews) {
        // Iterates over a copy so that changes to the subview list during resizing cannot
        // invalidate the loop.
        auto subviews = m_subviews;
        for (const auto& subview : subviews) {
            subview->resizeWithOldSuperviewSize(oldSize, newSize);
        }
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void View::resizeWithOldSuperviewSize(Size oldSize, Size newSize) {
    if (m_autoresizingMask == AutoresizingMask::none) {
        return;
    }
    using M = AutoresizingMask;
    const Rect current = frame();
    // Starting from the unfitted area of the last resize, rather than from the fitted frame, keeps
    // repeated resizes from shrinking the view a little more each time.
    const Rect f = m_keepsAspectRatio ? m_autoresizedArea.value_or(current) : current;
    // Horizontally the leading margin is minX and the trailing margin is the old width minus maxX.
    // Example: old width 300, frame x 10 width 100, flexible width and right margin, new width
    // 400: the length gets 100·100/290 ≈ 34.5 and x stays put.
    auto [dx, dw] = distribute(
        f.minX(), f.width(), oldSize.width - f.maxX(), hasFlag(m_autoresizingMask, M::flexibleLeftMargin),
        hasFlag(m_autoresizingMask, M::flexibleWidth), hasFlag(m_autoresizingMask, M::flexibleRightMargin),
        newSize.width - oldSize.width);
    auto [dy, dh] = distribute(
        f.minY(), f.height(), oldSize.height - f.maxY(), hasFlag(m_autoresizingMask, M::flexibleTopMargin),
        hasFlag(m_autoresizingMask, M::flexibleHeight), hasFlag(m_autoresizingMask, M::flexibleBottomMargin),
        newSize.height - oldSize.height);
    if (dx == 0 && dw == 0 && dy == 0 && dh == 0) {
        return;
    }
    // A shrinking superview can ask for a negative size; it is clamped to zero.
    const Rect area { f.minX() + dx, f.minY() + dy, std::max(0.0, f.width() + dw),
                      std::max(0.0, f.height() + dh) };
    // Plain autoresizing is used when the shape is not kept or either rectangle has no area, since
    // the ratio would then be undefined.
    if (!m_keepsAspectRatio || current.width() <= 0 || current.height() <= 0 || area.width() <= 0 ||
        area.height() <= 0) {
        setFrame(area);
        return;
    }
    const double ratio = current.width() / current.height();
    // Example: current 100×100 (ratio 1) and area 200×120: the area is wider than the ratio, so
    // the fitted size is 120×120, centred with 40 points to spare on each side.
    const Size fitted = area.width() / area.height() > ratio ? Size { area.height() * ratio, area.height() }
                                                             : Size { area.width(), area.width() / ratio };
    setFrame(
        { area.midX() - fitted.width / 2, area.midY() - fitted.height / 2, fitted.width, fitted.height });
    // Stored after setFrame, which clears it.
    m_autoresizedArea = area;
}

// ---- Appearance

double View::alpha() const {
    return m_layer->opacity();
}

void View::setAlpha(double alpha) {
    assertMainThread();
    m_layer->setOpacity(alpha);
}

bool View::isHidden() const {
    return m_layer->isHidden();
}

void View::setHidden(bool hidden) {
    assertMainThread();
    m_layer->setHidden(hidden);
}

std::optional<Color> View::backgroundColor() const {
    return m_layer->backgroundColor();
}

void View::setBackgroundColor(std::optional<Color> color) {
    assertMainThread();
    m_layer->setBackgroundColor(color);
}

bool View::clipsToBounds() const {
    return m_layer->masksToBounds();
}

void View::setClipsToBounds(bool clips) {
    assertMainThread();
    m_layer->setMasksToBounds(clips);
}

void View::setContentMode(ContentMode mode) {
    // Only a real change redraws.
    if (mode == m_contentMode) {
        return;
    }
    m_contentMode = mode;
    setNeedsDisplay();
}

// ---- Hierarchy

std::shared_ptr<Window> View::window() const {
    // Walks up from the superview to the nearest ancestor that is a Window; a view with no
    // superview answers null here.
    for (auto view = superview(); view; view = view->superview()) {
        if (auto window = std::dynamic_pointer_cast<Window>(view)) {
            return window;
        }
    }
    return nullptr;
}

View* View::root() {
    View* top = this;
    while (auto up = top->superview()) {
        top = up.get();
    }
    return top;
}

bool View::isDescendantOfView(const View* view) const {
    if (view == nullptr) {
        return false;
    }
    // Starts at this view, so a view counts as inside itself; insertSubview relies on that to
    // reject adding a view to itself.
    for (const View* v = this; v != nullptr;) {
        if (v == view) {
            return true;
        }
        auto up = v->superview();
        v = up.get();
    }
    return false;
}

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubview(view, m_subviews.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    assertMainThread();
    if (!view || isDescendantOfView(view.get())) {
        return;  // a view cannot hold itself or one of its ancestors
    }
    auto self = sharedView();
    // Reordering among the same siblings: erase then reinsert, with the index clamped to the
    // shorter list. Example: three subviews and index 5 put the view at position 2, the front.
    if (view->superview() == self) {
        // Only the order changes.
        auto found = std::find(m_subviews.begin(), m_subviews.end(), view);
        m_subviews.erase(found);
        m_subviews.insert(
            m_subviews.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_subviews.size())), view);
        // No hierarchy hooks run for a reorder, but the stacking changed, so the view is redrawn.
        view->m_appearanceChanged = true;
        view->noteSubtreeChanged();
        return;
    }
    // Both windows are taken before the view is detached, because detaching changes what
    // view->window() answers.
    auto oldWindow = view->window();
    auto newWindow = window();
    view->willMoveToSuperview(self);
    // Takes the view from its old superview, recording what it covered as damage on the old root.
    view->detachFromSuperview();
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_subviews.size())),
                      view);
    view->m_superview = self;
    view->m_appearanceChanged = true;
    view->noteSubtreeChanged();
    // Moving within the same window skips windowChanged, so neither didMoveToWindow nor the
    // clean-up on leaving a window runs.
    if (oldWindow != newWindow) {
        view->windowChanged(oldWindow, newWindow);
    }
    view->didMoveToSuperview();
    // Both the moved view and its new superview must lay out again.
    view->setNeedsLayout();
    setNeedsLayout();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    // Only acts on this view's own subviews; insertSubview then treats it as a pure reorder.
    if (view && view->superview().get() == this) {
        insertSubview(view, m_subviews.size());
    }
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    if (view && view->superview().get() == this) {
        insertSubview(view, 0);
    }
}

void View::removeFromSuperview() {
    assertMainThread();
    auto superview = this->superview();
    if (!superview) {
        return;
    }
    auto self = sharedView();  // keeps the view alive through its hooks
    // Taken before detaching, since afterwards the view has no window.
    auto oldWindow = window();
    willMoveToSuperview(nullptr);
    detachFromSuperview();
    if (oldWindow) {
        windowChanged(oldWindow, nullptr);
    }
    didMoveToSuperview();
    // The old superview is still held by the local shared_ptr taken above, even after the view
    // left it.
    superview->setNeedsLayout();
}

void View::detachFromSuperview() {
    auto superview = this->superview();
    if (!superview) {
        return;
    }
    // What the view covered on screen must be redrawn without it.
    View* top = root();
    std::vector<Rect> left;
    forgetRenderedRects(left);
    for (const Rect& r : left) {
        top->m_pendingDamage.push_back(r);
    }
    auto& siblings = superview->m_subviews;
    // sharedView needs the view to be owned by a shared_ptr, as create() ensures.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), sharedView()), siblings.end());
    m_superview.reset();
    // Both chains are marked: the old superview's ancestors must redraw the hole, the detached
    // subtree must redraw wherever it goes next.
    superview->noteSubtreeChanged();
    noteSubtreeChanged();
}

void View::forgetRenderedRects(std::vector<Rect>& into) {
    // A view never drawn has an empty extent and adds no damage; every view below is still reset
    // so it draws afresh.
    if (!m_renderedExtent.isEmpty()) {
        into.push_back(m_renderedExtent);
    }
    m_renderedRect = {};
    m_renderedExtent = {};
    m_appearanceChanged = true;
    for (const auto& subview : m_subviews) {
        subview->forgetRenderedRects(into);
    }
}

void View::windowChanged(const std::shared_ptr<Window>& oldWindow, const std::shared_ptr<Window>& newWindow) {
    // Only leaving every window stops animations and gives up first responder; moving between
    // windows keeps both.
    if (!newWindow) {
        // Leaving the window stops what was running on screen.
        m_layer->removeAllAnimations();
        if (isFirstResponder()) {
            resignFirstResponder();
        }
    }
    // The view hears of the move before its subviews, so parents are told first.
    didMoveToWindow();
    auto subviews = m_subviews;
    for (const auto& subview : subviews) {
        // A window inside this view stays its subviews' window.
        if (std::dynamic_pointer_cast<Window>(subview)) {
            subview->didMoveToWindow();
            continue;
        }
        subview->windowChanged(oldWindow, newWindow);
    }
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Every view starts with tag 0, so asking for 0 answers this view unless it was given another
    // tag.
    if (m_tag == tag) {
        return sharedView();
    }
    for (const auto& subview : m_subviews) {
        if (auto found = subview->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

// ---- Layout

void View::setNeedsLayout() {
    m_needsLayout = true;
    noteSubtreeChanged();
}

void View::layoutIfNeeded() {
    assertMainThread();
    // Start from the highest ancestor in the unbroken run of ancestors that need layout.
    View* start = this;
    // Example: if the parent and grandparent need layout but the great-grandparent does not,
    // layout starts at the grandparent.
    for (auto up = superview(); up && up->m_needsLayout; up = up->superview()) {
        start = up.get();
    }
    // Holds the starting view alive while layout hooks run.
    auto keep = start->sharedView();
    start->layoutSubtreeIfNeeded();
}

void View::layoutSubtreeIfNeeded() {
    if (m_needsLayout) {
        // Cleared before the hooks, so a setNeedsLayout made inside them marks the view again for
        // a later pass instead of being lost.
        m_needsLayout = false;
        auto controller = owningViewController();
        if (controller) {
            // The controller hooks bracket layoutSubviews only for a view controller's root view.
            controller->viewWillLayoutSubviews();
        }
        layoutSubviews();
        if (controller) {
            controller->viewDidLayoutSubviews();
        }
    }
    // Descends into every subview even when this view needed no layout, since a view below may
    // need it; a copy guards against subviews added or removed during layout.
    auto subviews = m_subviews;
    for (const auto& subview : subviews) {
        subview->layoutSubtreeIfNeeded();
    }
}

void View::layoutSubviews() {}

Size View::sizeThatFits(Size) const {
    return bounds().size;
}

void View::sizeToFit() {
    // Keeps the frame's origin; under a transform setFrame turns the size into bounds as described
    // there.
    Size size = sizeThatFits(bounds().size);
    Rect f = frame();
    setFrame({ f.origin, size });
}

EdgeInsets View::safeAreaInsets() const {
    if (!window()) {
        return {};
    }
    Screen& screen = Screen::main();
    // Uses the main screen's safe area whatever screen the window is on.
    Rect safe = screen.bounds().inset(screen.safeAreaInsets());
    Rect r = transformToScreen().applyToRect(bounds());
    auto clampTo = [](double value, double limit) { return std::clamp(value, 0.0, std::max(0.0, limit)); };
    // Each inset is how far the unsafe area reaches into the view's screen rectangle, clamped
    // between zero and the view's extent on that axis. Example: safe area starting at y 44 and a
    // view starting at y 20 give a top inset of 24.
    return { clampTo(safe.minY() - r.minY(), r.height()), clampTo(safe.minX() - r.minX(), r.width()),
             clampTo(r.maxY() - safe.maxY(), r.height()), clampTo(r.maxX() - safe.maxX(), r.width()) };
}

// ---- Coordinates

AffineTransform View::transformToScreen() const {
    AffineTransform m = m_layer->model().toSuperlayer();
    for (auto up = superview(); up; up = up->superview()) {
        // Applies this view's layer transform first, then each ancestor's outwards.
        m = m.concat(up->m_layer->model().toSuperlayer());
    }
    return m;
}

namespace {

// The space a null view stands for: the window of `view`, or the top of its hierarchy.
AffineTransform toScreenOf(const View* view, const View* reference) {
    if (view != nullptr) {
        return view->transformToScreen();
    }
    if (reference != nullptr) {
        if (auto window = reference->window()) {
            return window->transformToScreen();
        }
        // Not in a window: the top of the hierarchy stands in for it.
        const View* top = reference;
        while (auto up = top->superview()) {
            top = up.get();
        }
        return top->transformToScreen();
    }
    // With no view and no reference, the identity: screen coordinates.
    return {};
}

}  // namespace

Point View::convertPointTo(Point point, const View* view) const {
    if (view == this) {
        return point;
    }
    // Goes through the screen: out with this view's transform, back in with the inverse of the
    // target's.
    Point onScreen = transformToScreen().apply(point);
    return toScreenOf(view, this).inverted().apply(onScreen);
}

Point View::convertPointFrom(Point point, const View* view) const {
    if (view == this) {
        return point;
    }
    Point onScreen = toScreenOf(view, this).apply(point);
    return transformToScreen().inverted().apply(onScreen);
}

Rect View::convertRectTo(const Rect& rect, const View* view) const {
    if (view == this) {
        return rect;
    }
    // Composes the two maps once and applies the result to the whole rectangle.
    return transformToScreen().concat(toScreenOf(view, this).inverted()).applyToRect(rect);
}

Rect View::convertRectFrom(const Rect& rect, const View* view) const {
    if (view == this) {
        return rect;
    }
    return toScreenOf(view, this).concat(transformToScreen().inverted()).applyToRect(rect);
}

// ---- Hit testing

bool View::pointInside(Point point, const Event*) const {
    return bounds().contains(point);
}

std::shared_ptr<View> View::hitTest(Point point, const Event* event) {
    // m_interactionBlockingAnimations is counted by the view animator for animations without
    // allowUserInteraction.
    if (isHidden() || !m_userInteractionEnabled || alpha() < 0.01 || m_interactionBlockingAnimations > 0) {
        return nullptr;
    }
    // A point outside the bounds rejects the whole subtree, including subviews that stick out of
    // the view.
    if (!pointInside(point, event)) {
        return nullptr;
    }
    auto subviews = m_subviews;
    // Back to front of the list means front to back on screen, since the last subview is drawn on
    // top.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const auto& subview = *it;
        // Maps the point into the subview's coordinates by inverting its layer's transform to this
        // view.
        Point local = subview->m_layer->model().toSuperlayer().inverted().apply(point);
        if (auto hit = subview->hitTest(local, event)) {
            return hit;
        }
    }
    return sharedView();
}

// ---- Drawing

void View::setNeedsDisplay() {
    // Marks the whole bounds, replacing any smaller pending rectangle.
    m_needsDisplayRect = bounds();
    noteSubtreeChanged();
}

void View::setNeedsDisplayInRect(const Rect& rect) {
    // Repeated calls grow one bounding rectangle rather than keeping a list.
    m_needsDisplayRect = m_needsDisplayRect ? m_needsDisplayRect->unionWith(rect) : rect;
    noteSubtreeChanged();
}

void View::draw(GraphicsContext&, const Rect&) {}

Rect View::opaquePixelArea(const AffineTransform&, Float) const {
    return {};
}

void View::layerDidChange(bool geometry) {
    // A pure geometry change does not mark the look as changed, but the subtree is still marked so
    // the view is placed anew.
    if (!geometry) {
        m_appearanceChanged = true;
    }
    noteSubtreeChanged();
}

void View::noteSubtreeChanged() {
    // Marks every ancestor up to the root, without stopping at ones already marked.
    for (View* v = this; v != nullptr;) {
        v->m_subtreeChanged = true;
        auto up = v->superview();
        v = up.get();
    }
}

// ---- Move hooks

void View::willMoveToSuperview(const std::shared_ptr<View>&) {}
void View::didMoveToSuperview() {}
void View::didMoveToWindow() {}

// ---- Gesture recognizers

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) {
        return;
    }
    // A recognizer belongs to one view at a time; adding it again to the same view moves it to the
    // end of the list.
    if (auto old = recognizer->view()) {
        old->removeGestureRecognizer(recognizer);
    }
    // shared_from_this requires the view to be owned by a shared_ptr.
    recognizer->m_view = std::static_pointer_cast<View>(shared_from_this());
    m_recognizers.push_back(recognizer);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto found = std::find(m_recognizers.begin(), m_recognizers.end(), recognizer);
    // A recognizer not attached here is ignored.
    if (found == m_recognizers.end()) {
        return;
    }
    (*found)->m_view.reset();
    m_recognizers.erase(found);
}

bool View::gestureRecognizerShouldBegin(GestureRecognizer&) {
    return true;
}

// ---- Responder chain

std::shared_ptr<Responder> View::nextResponder() const {
    // A controller's root view hands events to the controller first; the controller's own next
    // responder is not decided here.
    if (auto controller = owningViewController()) {
        return controller;
    }
    return superview();
}

bool View::becomeFirstResponder() {
    // Only a view on screen can become first responder.
    if (!window()) {
        return false;
    }
    return Responder::becomeFirstResponder();
}

// ---- Animations

void View::animate(TimeInterval duration,
                   TimeInterval delay,
                   ViewAnimationOptions options,
                   const std::function<void()>& animations,
                   std::function<void(bool finished)> completion) {
    ViewAnimator::animate(duration, delay, options, animations, std::move(completion));
}

void View::animate(TimeInterval duration,
                   const std::function<void()>& animations,
                   std::function<void(bool finished)> completion) {
    // The short form has no delay and no options, so it uses the ease in-out curve and blocks
    // touches.
    ViewAnimator::animate(duration, 0, ViewAnimationOptions::none, animations, std::move(completion));
}

}  // namespace platform
