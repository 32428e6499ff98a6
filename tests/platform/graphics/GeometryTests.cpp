/*
 * Checks Rect intersection, union and containment, AffineTransform inversion and concatenation
 * order, and where contentRect places content for each ContentMode. Every expectation is a fixed,
 * worked value.
 */
#include <gtest/gtest.h>

#include "platform/graphics/ContentMode.h"
#include "platform/graphics/Geometry.h"

using platform::AffineTransform;
using platform::ContentMode;
using platform::Point;
using platform::Rect;
using platform::Size;

TEST(Geometry, IntersectionAndUnion) {
    struct Case {
        Rect a;
        Rect b;
        Rect intersection;
        Rect unionRect;
    };
    // Rectangles whose edges only touch intersect empty. A negative size is normalised first, and
    // an empty rectangle leaves a union unchanged.
    const Case cases[] = {
        { { 0, 0, 10, 10 }, { 5, 5, 10, 10 }, { 5, 5, 5, 5 }, { 0, 0, 15, 15 } },
        { { 0, 0, 10, 10 }, { 2, 3, 4, 5 }, { 2, 3, 4, 5 }, { 0, 0, 10, 10 } },
        // Touching edges share no area.
        { { 0, 0, 10, 10 }, { 10, 0, 5, 5 }, {}, { 0, 0, 15, 10 } },
        { { 0, 0, 10, 10 }, { 20, 20, 5, 5 }, {}, { 0, 0, 25, 25 } },
        // A negative size is read as the rectangle it spans.
        { { 10, 10, -10, -10 }, { 5, 5, 10, 10 }, { 5, 5, 5, 5 }, { 0, 0, 15, 15 } },
        // An empty rectangle does not widen a union.
        { { 0, 0, 0, 0 }, { 5, 5, 1, 1 }, {}, { 5, 5, 1, 1 } },
    };
    for (const auto& c : cases) {
        // Both orders are checked, so intersection must be symmetric, and intersects must agree
        // with a non-empty intersection.
        EXPECT_EQ(c.a.intersection(c.b), c.intersection);
        EXPECT_EQ(c.b.intersection(c.a), c.intersection);
        EXPECT_EQ(c.a.unionWith(c.b), c.unionRect);
        EXPECT_EQ(c.a.intersects(c.b), !c.intersection.isEmpty());
    }
}

TEST(Geometry, ContainsIncludesTopLeftEdgeOnly) {
    // Containment is half-open: x from 10 up to but not including 40, and y from 20 up to but not
    // including 60.
    Rect r { 10, 20, 30, 40 };
    EXPECT_TRUE(r.contains({ 10, 20 }));
    EXPECT_TRUE(r.contains({ 39.9, 59.9 }));
    EXPECT_FALSE(r.contains({ 40, 30 }));
    EXPECT_FALSE(r.contains({ 20, 60 }));
    EXPECT_FALSE(r.contains({ 9.9, 30 }));
}

TEST(Geometry, TransformInversionUndoesTheTransform) {
    const AffineTransform transforms[] = {
        AffineTransform::translation(5, -7),
        AffineTransform::scale(2, 0.5),
        AffineTransform::rotation(0.7).concat(AffineTransform::translation(3, 4)),
        AffineTransform::scale(3, 3)
            .concat(AffineTransform::rotation(-1.2))
            .concat(AffineTransform::translation(-8, 2)),
    };
    for (const auto& t : transforms) {
        Point p { 12.5, -3.25 };
        Point back = t.inverted().apply(t.apply(p));
        EXPECT_NEAR(back.x, p.x, 1e-9);
        EXPECT_NEAR(back.y, p.y, 1e-9);
        // Composing a transform with its inverse must give the identity. Only a, b, tx and ty are
        // checked.
        auto identity = t.concat(t.inverted());
        EXPECT_NEAR(identity.a, 1, 1e-9);
        EXPECT_NEAR(identity.b, 0, 1e-9);
        EXPECT_NEAR(identity.tx, 0, 1e-9);
        EXPECT_NEAR(identity.ty, 0, 1e-9);
    }
    // Concatenation applies the left transform first.
    auto t = AffineTransform::scale(2, 2).concat(AffineTransform::translation(10, 0));
    // Scale first, then translate: (1, 1) becomes (2, 2) and then (12, 2). The other order would
    // give (22, 2).
    EXPECT_EQ(t.apply({ 1, 1 }), (Point { 12, 2 }));
}

TEST(Geometry, ContentRectPlacesContentByMode) {
    struct Case {
        ContentMode mode;
        Rect expected;
    };
    // With 20×20 content in 100×50 bounds, fit scales by min(5, 2.5) = 2.5 to 50×50 and centres it
    // at x = 25. Fill scales by 5 to 100×100 at y = -25. Center puts the content at ((100-20)/2,
    // (50-20)/2) = (40, 15).
    const Rect bounds { 0, 0, 100, 50 };
    const Size content { 20, 20 };
    const Case cases[] = {
        { ContentMode::scaleToFill, { 0, 0, 100, 50 } },
        { ContentMode::scaleAspectFit, { 25, 0, 50, 50 } },
        { ContentMode::scaleAspectFill, { 0, -25, 100, 100 } },
        { ContentMode::center, { 40, 15, 20, 20 } },
        { ContentMode::topLeft, { 0, 0, 20, 20 } },
        { ContentMode::bottomRight, { 80, 30, 20, 20 } },
        { ContentMode::right, { 80, 15, 20, 20 } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::contentRect(c.mode, content, bounds), c.expected) << static_cast<int>(c.mode);
    }
}
