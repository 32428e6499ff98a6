/*
 * Keeps a layer's model properties and its list of installed animations, and works out what is
 * shown by replaying those animations over a copy of the model. Setters clamp where needed, skip
 * equal values, tell an open view-animation block through willChange for the recorded properties,
 * store the value, then notify the owning view through changed. addAnimation stores its own copy,
 * fixes the begin time and posts an end timer on the main run loop. Only that timer reports a
 * finished stop, synchronously; removal or destroying the layer posts an unfinished one.
 * Properties maps key-path strings to values, both for reading and for writing during evaluation.
 */
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"

namespace platform {

// One animation on the layer: the key it was added under (possibly empty), the layer's own copy,
// the pending end timer (0 when none) and whether it has already ended.
struct Layer::Installed {
    std::string key;
    std::shared_ptr<BasicAnimation> animation;
    RunLoop::TimerId endTimer { 0 };
    bool stopped { false };
};

namespace {

// Reports an unfinished stop on the main run loop, never from inside the call that caused it.
void postUnfinished(const std::shared_ptr<BasicAnimation>& animation) {
    // The handler is copied into the posted closure, so it still runs if the animation and the
    // layer are gone by then; it hears false.
    if (const auto& handler = animation->didStop()) {
        RunLoop::main().post([handler] { handler(false); });
    }
}

// Keeps the rotation and translation of `t` but replaces its scale by `scale` on both axes,
// dropping any skew or unequal scale. With t a 90° rotation scaled by 2 (a = 0, b = 2), the angle
// is π/2, and scale 3 gives a 90° rotation scaled by 3.
AffineTransform withUniformScale(const AffineTransform& t, double scale) {
    double angle = std::atan2(t.b, t.a);
    return AffineTransform::scale(scale, scale)
        .concat(AffineTransform::rotation(angle))
        .concat(AffineTransform::translation(t.tx, t.ty));
}

}  // namespace

// ---- Properties

AffineTransform Layer::Properties::toSuperlayer() const {
    // Moves the bounds' centre to the origin, applies the transform there, then moves that point
    // to position, so the transform acts about the centre.
    Point middle = bounds.center();
    return AffineTransform::translation(-middle.x, -middle.y)
        .concat(transform)
        .concat(AffineTransform::translation(position.x, position.y));
}

Rect Layer::Properties::frame() const {
    // Without a transform the frame is the bounds' size centred on position: position (100, 50)
    // with 40 × 20 bounds gives {80, 40, 40, 20}. The bounds' origin plays no part on either path.
    if (transform.isIdentity()) {
        return { position.x - bounds.width() / 2, position.y - bounds.height() / 2, bounds.width(),
                 bounds.height() };
    }
    return toSuperlayer().applyToRect(bounds);
}

// Only the key paths listed here can be animated. Any other yields nullopt, and presentationAt
// then skips that animation.
std::optional<AnimationValue> Layer::Properties::value(std::string_view keyPath) const {
    if (keyPath == "opacity") {
        return opacity;
    }
    if (keyPath == "position") {
        return position;
    }
    if (keyPath == "bounds") {
        return bounds;
    }
    if (keyPath == "transform") {
        return transform;
    }
    if (keyPath == "transform.scale") {
        // The length of the first column, so a pure rotation reads 1 and a rotation scaled by 2
        // reads 2, whatever its angle.
        return std::hypot(transform.a, transform.b);
    }
    if (keyPath == "backgroundColor") {
        // No background animates like a clear one.
        return backgroundColor.value_or(Color::clearColor());
    }
    if (keyPath == "cornerRadius") {
        return cornerRadius;
    }
    if (keyPath == "borderWidth") {
        return borderWidth;
    }
    if (keyPath == "shadowOpacity") {
        return shadowOpacity;
    }
    if (keyPath == "shadowRadius") {
        return shadowRadius;
    }
    return std::nullopt;
}

// Dispatches first on the kind of value held and then on the key path. A key path that expects a
// different kind, or names no property, leaves everything unchanged.
void Layer::Properties::setValue(std::string_view keyPath, const AnimationValue& value) {
    if (const auto* number = std::get_if<double>(&value)) {
        if (keyPath == "opacity") {
            opacity = *number;
        } else if (keyPath == "transform.scale") {
            transform = withUniformScale(transform, *number);
        } else if (keyPath == "cornerRadius") {
            cornerRadius = *number;
        } else if (keyPath == "borderWidth") {
            borderWidth = *number;
        } else if (keyPath == "shadowOpacity") {
            shadowOpacity = *number;
        } else if (keyPath == "shadowRadius") {
            shadowRadius = *number;
        }
    } else if (const auto* point = std::get_if<Point>(&value)) {
        if (keyPath == "position") {
            position = *point;
        }
    } else if (const auto* rect = std::get_if<Rect>(&value)) {
        if (keyPath == "bounds") {
            bounds = *rect;
        }
    } else if (const auto* matrix = std::get_if<AffineTransform>(&value)) {
        if (keyPath == "transform") {
            transform = *matrix;
        }
    } else if (const auto* color = std::get_if<Color>(&value)) {
        if (keyPath == "backgroundColor") {
            backgroundColor = *color;
        }
    }
}

// ---- Layer

std::shared_ptr<Layer> Layer::create() {
    return std::shared_ptr<Layer>(new Layer);
}

// Cancelling the end timers keeps them from firing for this layer; animations that had not yet
// ended get a posted unfinished report.
Layer::~Layer() {
    // Whoever waits for these animations hears that they did not finish.
    for (auto& installed : m_animations) {
        if (installed.endTimer != 0) {
            RunLoop::main().cancel(installed.endTimer);
        }
        if (!installed.stopped) {
            postUnfinished(installed.animation);
        }
    }
}

// Geometry changes reach the view as true, appearance changes as false.
void Layer::changed(Change change) {
    if (m_view != nullptr) {
        m_view->layerDidChange(change == Change::geometry);
    }
}

void Layer::willChange(std::string_view keyPath) {
    // Only a layer that belongs to a view reports, and only while a view-animation block is
    // recording.
    if (m_view != nullptr && ViewAnimator::isRecording()) {
        ViewAnimator::willChange(*this, keyPath);
    }
}

void Layer::setPosition(Point position) {
    if (position == m_model.position) {
        return;
    }
    willChange("position");
    m_model.position = position;
    changed(Change::geometry);
}

void Layer::setBounds(const Rect& bounds) {
    if (bounds == m_model.bounds) {
        return;
    }
    willChange("bounds");
    m_model.bounds = bounds;
    changed(Change::geometry);
}

void Layer::setAffineTransform(const AffineTransform& transform) {
    if (transform == m_model.transform) {
        return;
    }
    willChange("transform");
    m_model.transform = transform;
    changed(Change::geometry);
}

void Layer::setOpacity(double opacity) {
    // Clamping happens before the comparison, so setting 1.5 when opacity is already 1 changes
    // nothing.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_model.opacity) {
        return;
    }
    willChange("opacity");
    m_model.opacity = opacity;
    changed(Change::appearance);
}

// Hiding is not reported to an open animation block and has no key path to animate.
void Layer::setHidden(bool hidden) {
    if (hidden == m_model.hidden) {
        return;
    }
    m_model.hidden = hidden;
    changed(Change::appearance);
}

void Layer::setBackgroundColor(std::optional<Color> color) {
    // No background (nullopt) and an explicit clear colour compare unequal here, though they
    // animate alike.
    if (color == m_model.backgroundColor) {
        return;
    }
    willChange("backgroundColor");
    m_model.backgroundColor = color;
    changed(Change::appearance);
}

// From here on the setters skip willChange, so an open view-animation block does not record them;
// cornerRadius, borderWidth, shadowOpacity and shadowRadius can still be animated with
// addAnimation.
void Layer::setCornerRadius(double radius) {
    if (radius == m_model.cornerRadius) {
        return;
    }
    m_model.cornerRadius = radius;
    changed(Change::appearance);
}

void Layer::setMasksToBounds(bool masks) {
    if (masks == m_model.masksToBounds) {
        return;
    }
    m_model.masksToBounds = masks;
    changed(Change::appearance);
}

void Layer::setBorderWidth(double width) {
    if (width == m_model.borderWidth) {
        return;
    }
    m_model.borderWidth = width;
    changed(Change::appearance);
}

void Layer::setBorderColor(const Color& color) {
    if (color == m_model.borderColor) {
        return;
    }
    m_model.borderColor = color;
    changed(Change::appearance);
}

void Layer::setShadowColor(const Color& color) {
    if (color == m_model.shadowColor) {
        return;
    }
    m_model.shadowColor = color;
    changed(Change::appearance);
}

void Layer::setShadowOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_model.shadowOpacity) {
        return;
    }
    m_model.shadowOpacity = opacity;
    changed(Change::appearance);
}

void Layer::setShadowOffset(Size offset) {
    if (offset == m_model.shadowOffset) {
        return;
    }
    m_model.shadowOffset = offset;
    changed(Change::appearance);
}

void Layer::setShadowRadius(double radius) {
    if (radius == m_model.shadowRadius) {
        return;
    }
    m_model.shadowRadius = radius;
    changed(Change::appearance);
}

Layer::Properties Layer::presentation() const {
    // With no animations the model is returned as is and the run loop's clock is not read.
    if (m_animations.empty()) {
        return m_model;
    }
    return presentationAt(RunLoop::main().now());
}

Layer::Properties Layer::presentationAt(TimeInterval time) const {
    Properties shown = m_model;
    // Later animations of a property override earlier ones.
    for (const auto& installed : m_animations) {
        const BasicAnimation& animation = *installed.animation;
        auto current = shown.value(animation.keyPath());
        if (!current) {
            continue;
        }
        // Each animation is evaluated against the value shown so far, which is the model's or an
        // earlier animation's; when valueAt gives nothing, that value stays.
        if (auto value = animation.valueAt(time, *current)) {
            shown.setValue(animation.keyPath(), *value);
        }
    }
    // Animated values may leave 0…1, so the shown opacity is clamped just like the model's.
    shown.opacity = std::clamp(shown.opacity, 0.0, 1.0);
    return shown;
}

void Layer::addAnimation(const std::shared_ptr<BasicAnimation>& animation, const std::string& key) {
    assertMainThread();
    if (!animation) {
        return;
    }
    // A non-empty key first removes the animation already under it, which keeps non-empty keys
    // unique; the old one is reported unfinished.
    if (!key.empty()) {
        removeAnimationForKey(key);
    }
    // The layer keeps its own copy, so later changes to the caller's object do not reach it, and
    // this copy's identity is what the end timer looks for.
    auto own = animation->copy();
    TimeInterval now = RunLoop::main().now();
    // A begin time of 0 means now; with an active duration of 0.3 and a begin of now, the timer
    // fires after end − now = 0.3.
    if (own->beginTime() == 0) {
        own->setBeginTime(now);
    }
    Installed installed { key, own, 0, false };
    if (!own->isEndless()) {
        TimeInterval end = own->beginTime() + own->activeDuration();
        // The end is reached on the main run loop; the layer may be gone by then.
        installed.endTimer = RunLoop::main().postDelayed(end - now, [weak = weak_from_this(), own] {
            if (auto layer = weak.lock()) {
                layer->animationReachedEnd(own);
            }
        });
    }
    m_animations.push_back(std::move(installed));
    changed(Change::geometry);
}

// Runs from the end timer. An animation no longer listed, because it was removed meanwhile, or one
// already stopped is ignored.
void Layer::animationReachedEnd(const std::shared_ptr<BasicAnimation>& animation) {
    auto found = std::find_if(m_animations.begin(), m_animations.end(),
                              [&](const Installed& i) { return i.animation == animation; });
    if (found == m_animations.end() || found->stopped) {
        return;
    }
    // The timer has fired, so its id is cleared and nothing later tries to cancel it.
    found->stopped = true;
    found->endTimer = 0;
    // An animation kept on completion stays listed and marked stopped: it no longer counts for
    // hasRunningAnimations but presentationAt still evaluates it.
    if (animation->isRemovedOnCompletion()) {
        m_animations.erase(found);
    }
    changed(Change::geometry);
    // Unlike the unfinished report, the finished one is called synchronously, after the list and
    // the view have been updated.
    if (const auto& handler = animation->didStop()) {
        handler(true);
    }
}

// An empty key matches nothing. The entry is moved out and erased before its timer is cancelled
// and its stop is posted.
void Layer::removeAnimationForKey(const std::string& key) {
    auto found = std::find_if(m_animations.begin(), m_animations.end(),
                              [&](const Installed& i) { return !key.empty() && i.key == key; });
    if (found == m_animations.end()) {
        return;
    }
    Installed removed = std::move(*found);
    m_animations.erase(found);
    if (removed.endTimer != 0) {
        RunLoop::main().cancel(removed.endTimer);
    }
    if (!removed.stopped) {
        postUnfinished(removed.animation);
    }
    changed(Change::geometry);
}

void Layer::removeAllAnimations() {
    // An empty list returns early, so the view hears of no change.
    if (m_animations.empty()) {
        return;
    }
    stopAll();
    changed(Change::geometry);
}

void Layer::stopAll() {
    std::vector<Installed> removed;
    // Swapping the list out first leaves the layer with no animations while each removed one has
    // its timer cancelled and, if it had not ended, an unfinished report posted.
    removed.swap(m_animations);
    for (auto& installed : removed) {
        if (installed.endTimer != 0) {
            RunLoop::main().cancel(installed.endTimer);
        }
        if (!installed.stopped) {
            postUnfinished(installed.animation);
        }
    }
}

std::shared_ptr<const BasicAnimation> Layer::animationForKey(const std::string& key) const {
    for (const auto& installed : m_animations) {
        // An empty key never matches, since every animation added without a key shares the empty
        // key.
        if (!key.empty() && installed.key == key) {
            return installed.animation;
        }
    }
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& installed : m_animations) {
        if (!installed.key.empty()) {
            keys.push_back(installed.key);
        }
    }
    return keys;
}

bool Layer::hasRunningAnimations() const {
    return std::any_of(m_animations.begin(), m_animations.end(),
                       [](const Installed& i) { return !i.stopped; });
}

}  // namespace platform
