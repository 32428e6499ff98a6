/*
 * Interpolates each kind of animation value. Numbers, points and rectangles mix component by
 * component. Colours mix with premultiplied alpha. Transforms are split into scale, rotation and
 * translation, mixed, then rebuilt. interpolate() visits the from value and reads the same
 * alternative out of to, so values of different kinds are settled before the visit.
 */
#include "platform/ui/AnimationValue.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {

// Linear mix: t = 0 gives a, 1 gives b and 0.5 the midpoint; t outside 0 to 1 extrapolates.
double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

struct Decomposed {
    double scaleX { 1 };
    double scaleY { 1 };
    double angle { 0 };
    double tx { 0 };
    double ty { 0 };
};

// Splits a transform into scale, then rotation, then translation (any shear is folded into scaleY).
Decomposed decompose(const AffineTransform& t) {
    Decomposed d;
    d.scaleX = std::hypot(t.a, t.b);
    d.angle = std::atan2(t.b, t.a);
    // scaleY is the determinant divided by scaleX, so a mirrored transform gets a negative scaleY;
    // when scaleX is zero it falls back to d.
    d.scaleY = d.scaleX != 0 ? (t.a * t.d - t.b * t.c) / d.scaleX : t.d;
    d.tx = t.tx;
    d.ty = t.ty;
    return d;
}

AffineTransform compose(const Decomposed& d) {
    // Rebuilt in the order decompose() assumes: scale, then rotation, then translation.
    return AffineTransform::scale(d.scaleX, d.scaleY)
        .concat(AffineTransform::rotation(d.angle))
        .concat(AffineTransform::translation(d.tx, d.ty));
}

AffineTransform mixTransforms(const AffineTransform& from, const AffineTransform& to, double t) {
    Decomposed a = decompose(from);
    Decomposed b = decompose(to);
    double turn = b.angle - a.angle;
    // The difference is wrapped into -pi to pi so the rotation takes the short way. Example: from
    // 170 to -170 degrees the raw turn of -340 becomes +20.
    if (turn > std::numbers::pi) {
        turn -= 2 * std::numbers::pi;
    } else if (turn < -std::numbers::pi) {
        turn += 2 * std::numbers::pi;
    }
    Decomposed m;
    m.scaleX = mix(a.scaleX, b.scaleX, t);
    m.scaleY = mix(a.scaleY, b.scaleY, t);
    m.angle = a.angle + turn * t;
    m.tx = mix(a.tx, b.tx, t);
    m.ty = mix(a.ty, b.ty, t);
    return compose(m);
}

}  // namespace

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double fraction) {
    // Mismatched kinds hold from below 0.5 and switch to to from 0.5 on.
    if (from.index() != to.index()) {
        return fraction < 0.5 ? from : to;
    }
    double t = fraction;
    return std::visit(
        [&](const auto& a) -> AnimationValue {
            using T = std::decay_t<decltype(a)>;
            // The index check above ensures that to holds the same alternative as from.
            const T& b = std::get<T>(to);
            if constexpr (std::is_same_v<T, double>) {
                return mix(a, b, t);
            } else if constexpr (std::is_same_v<T, Point>) {
                return Point { mix(a.x, b.x, t), mix(a.y, b.y, t) };
            } else if constexpr (std::is_same_v<T, Rect>) {
                return Rect { mix(a.x(), b.x(), t), mix(a.y(), b.y(), t), mix(a.width(), b.width(), t),
                              mix(a.height(), b.height(), t) };
            } else if constexpr (std::is_same_v<T, Color>) {
                // Mixed with premultiplied alpha, so that a clear end takes the other end's hue.
                double alpha = mix(a.alpha, b.alpha, t);
                // A fully clear result cannot be divided by its alpha, so it takes to's colour
                // channels.
                if (alpha <= 0) {
                    return Color { b.red, b.green, b.blue, 0 };
                }
                auto channel = [&](double ca, double cb) {
                    return mix(ca * a.alpha, cb * b.alpha, t) / alpha;
                };
                return Color { channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue),
                               alpha };
            } else {
                return mixTransforms(a, b, t);
            }
        },
        from);
}

}  // namespace platform
