/*
 * Defines the value types of two-dimensional geometry in points (point, size, edge insets,
 * rectangle) and an affine transform that maps points and rectangles. A rectangle's min and max
 * accessors order its edges, so one with a negative width or height covers the same area as its
 * normalised form, and the containment and set operations go through them.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace platform {

// Points (not pixels) unless a name says otherwise; the screen's scale turns points into pixels.
using Float = double;

struct Point {
    Float x { 0 };
    Float y { 0 };
    bool operator==(const Point&) const = default;
};

struct Size {
    Float width { 0 };
    Float height { 0 };
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    Float top { 0 };
    Float left { 0 };
    Float bottom { 0 };
    Float right { 0 };
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Float x, Float y, Float width, Float height) : origin { x, y }, size { width, height } {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}

    Float x() const { return origin.x; }
    Float y() const { return origin.y; }
    Float width() const { return size.width; }
    Float height() const { return size.height; }
    // Negative sizes extend left or up: Rect(10, 0, -4, 5) gives minX 6 and maxX 10.
    Float minX() const { return std::min(origin.x, origin.x + size.width); }
    Float minY() const { return std::min(origin.y, origin.y + size.height); }
    Float maxX() const { return std::max(origin.x, origin.x + size.width); }
    Float maxY() const { return std::max(origin.y, origin.y + size.height); }
    Float midX() const { return origin.x + size.width / 2; }
    Float midY() const { return origin.y + size.height / 2; }
    Point center() const { return { midX(), midY() }; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // Half-open: points on the min edges are inside, points on the max edges are not.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool contains(const Rect& r) const {
        return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    Rect offsetBy(Float dx, Float dy) const {
        return { origin.x + dx, origin.y + dy, size.width, size.height };
    }
    Rect insetBy(Float dx, Float dy) const {
        // Insets both sides by the same amount; more than half the size leaves a negative size,
        // which isEmpty() reports as empty.
        return { origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy };
    }
    Rect inset(const EdgeInsets& e) const {
        return { origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
                 size.height - e.top - e.bottom };
    }
    Rect intersection(const Rect& o) const {
        Float x0 = std::max(minX(), o.minX());
        Float y0 = std::max(minY(), o.minY());
        Float x1 = std::min(maxX(), o.maxX());
        Float y1 = std::min(maxY(), o.maxY());
        // Rectangles that only touch, or do not meet, give the zero rectangle at the origin.
        if (x1 <= x0 || y1 <= y0) {
            return {};
        }
        return { x0, y0, x1 - x0, y1 - y0 };
    }
    Rect unionWith(const Rect& o) const {
        // A negative size spans a real rectangle here, as in intersection(); only no area is empty.
        auto spansNothing = [](const Rect& r) { return r.size.width == 0 || r.size.height == 0; };
        if (spansNothing(*this)) {
            return o;
        }
        if (spansNothing(o)) {
            return *this;
        }
        // The result is normalised: origin at the smaller corner and a non-negative size.
        Float x0 = std::min(minX(), o.minX());
        Float y0 = std::min(minY(), o.minY());
        return { x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0 };
    }
    bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }

    bool operator==(const Rect&) const = default;
};

// A 2-D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    Float a { 1 }, b { 0 }, c { 0 }, d { 1 }, tx { 0 }, ty { 0 };

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(Float x, Float y) { return { 1, 0, 0, 1, x, y }; }
    static AffineTransform scale(Float sx, Float sy) { return { sx, 0, 0, sy, 0, 0 }; }
    static AffineTransform rotation(Float radians) {
        Float cs = std::cos(radians);
        Float sn = std::sin(radians);
        // Angles turn the x axis toward the y axis; with y pointing down, as in drawing, a
        // positive angle turns clockwise on screen.
        return { cs, sn, -sn, cs, 0, 0 };
    }

    bool isIdentity() const { return *this == AffineTransform {}; }
    // This transform followed by `t`.
    AffineTransform concat(const AffineTransform& t) const {
        // Worked through: scale(2, 2).concat(translation(5, 0)) gives a = 2 and tx = 5, so (1, 0)
        // goes to (2, 0) by the scale and then to (7, 0).
        return { a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
                 c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty };
    }
    Point apply(Point p) const { return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty }; }
    // The smallest upright rectangle that holds `r` once transformed.
    Rect applyToRect(const Rect& r) const {
        Point corners[] = { apply(r.origin), apply({ r.maxX(), r.minY() }), apply({ r.minX(), r.maxY() }),
                            apply({ r.maxX(), r.maxY() }) };
        Float x0 = corners[0].x;
        Float y0 = corners[0].y;
        Float x1 = x0;
        Float y1 = y0;
        for (const Point& p : corners) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        return { x0, y0, x1 - x0, y1 - y0 };
    }
    AffineTransform inverted() const {
        Float det = a * d - b * c;
        // A transform that collapses the plane has no inverse; it is returned unchanged instead of
        // dividing by zero.
        if (det == 0) {
            return *this;
        }
        return { d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det };
    }

    bool operator==(const AffineTransform&) const = default;
};

}  // namespace platform
