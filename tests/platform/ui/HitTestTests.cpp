/*
 * Checks View::hitTest against a small fixed tree. Each case builds a fresh Tree, applies one
 * change, and hit-tests one point given in root coordinates. name maps the result back to a field
 * name, giving "none" for null and "other" for any view that is not one of the four fields, so
 * failures print readable results.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ui/View.h"

using platform::AffineTransform;
using platform::Point;
using platform::View;

namespace {

// A 100 x 100 container at the origin holding `a` (10, 10, 40, 40) and `b` (30, 30, 40, 40)
// above it; `outside` hangs past the container's right edge (80, 0, 60, 20).
struct Tree {
    std::shared_ptr<View> root = View::create({ 0, 0, 100, 100 });
    // a covers x and y 10 to 50, and b covers 30 to 70, so they overlap from 30 to 50.
    std::shared_ptr<View> a = View::create({ 10, 10, 40, 40 });
    std::shared_ptr<View> b = View::create({ 30, 30, 40, 40 });
    // outside spans x 80 to 140, but root is only 100 wide, so its part from 100 to 140 lies
    // beyond root's bounds.
    std::shared_ptr<View> outside = View::create({ 80, 0, 60, 20 });
    Tree() {
        root->addSubview(a);
        root->addSubview(b);
        root->addSubview(outside);
    }
    std::string name(const std::shared_ptr<View>& v) const {
        if (!v) {
            return "none";
        }
        if (v == root) {
            return "root";
        }
        if (v == a) {
            return "a";
        }
        if (v == b) {
            return "b";
        }
        if (v == outside) {
            return "outside";
        }
        return "other";
    }
};

}  // namespace

TEST(HitTest, FollowsThePlatformRules) {
    struct Case {
        const char* what;
        std::function<void(Tree&)> change;
        Point point;
        const char* expected;
    };
    // (35, 35) lies inside both a and b. (120, 10) lies in outside's frame but beyond root. The
    // alpha cases show that 0.005 is passed over while 0.01 still takes touches.
    const Case cases[] = {
        { "empty area hits the container", [](Tree&) {}, { 5, 5 }, "root" },
        { "overlap goes to the later subview", [](Tree&) {}, { 35, 35 }, "b" },
        { "only the first subview there", [](Tree&) {}, { 15, 15 }, "a" },
        { "outside the container", [](Tree&) {}, { 150, 50 }, "none" },
        { "subview part beyond the container's bounds", [](Tree&) {}, { 120, 10 }, "none" },
        { "subview part inside the container", [](Tree&) {}, { 90, 10 }, "outside" },
        { "hidden subview is passed over", [](Tree& t) { t.b->setHidden(true); }, { 35, 35 }, "a" },
        { "alpha 0.005 is passed over", [](Tree& t) { t.b->setAlpha(0.005); }, { 35, 35 }, "a" },
        { "alpha 0.01 still takes touches", [](Tree& t) { t.b->setAlpha(0.01); }, { 35, 35 }, "b" },
        { "interaction off is passed over",
          [](Tree& t) { t.b->setUserInteractionEnabled(false); },
          { 35, 35 },
          "a" },
        { "interaction off on the container hides everything",
          [](Tree& t) { t.root->setUserInteractionEnabled(false); },
          { 35, 35 },
          "none" },
        { "hidden container", [](Tree& t) { t.root->setHidden(true); }, { 35, 35 }, "none" },
        { "brought to front", [](Tree& t) { t.root->bringSubviewToFront(t.a); }, { 35, 35 }, "a" },
        { "sent to back", [](Tree& t) { t.root->sendSubviewToBack(t.b); }, { 35, 35 }, "a" },
        { "inserted at the front", [](Tree& t) { t.root->insertSubview(t.a, 99); }, { 35, 35 }, "a" },
        { "transform moves the touch area",
          [](Tree& t) { t.a->setTransform(AffineTransform::scale(0.5, 0.5)); },
          { 15, 15 },
          "root" },
        { "scaled view still takes its centre",
          [](Tree& t) { t.a->setTransform(AffineTransform::scale(0.5, 0.5)); },
          { 25, 25 },
          "a" },
    };
    for (const auto& c : cases) {
        Tree tree;
        c.change(tree);
        // Every case starts from an unchanged tree, so no change carries over into the next case.
        EXPECT_EQ(tree.name(tree.root->hitTest(c.point, nullptr)), c.expected) << c.what;
    }
}

TEST(HitTest, ClippingDoesNotWidenTheContainer) {
    // A subview reaching past a clipping superview is hit only inside the superview's bounds, as
    // without clipping: the superview's own bounds decide first.
    Tree tree;
    // Clipping on root gives the same two results as the unclipped cases: beyond root's bounds
    // nothing is hit, and inside them `outside` is hit.
    tree.root->setClipsToBounds(true);
    EXPECT_EQ(tree.root->hitTest({ 120, 10 }, nullptr), nullptr);
    EXPECT_EQ(tree.root->hitTest({ 90, 10 }, nullptr), tree.outside);
}
