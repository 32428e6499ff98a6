/*
 * Checks view geometry and hierarchy rules: how frame, centre, bounds and transform derive from
 * each other, and how autoresizing masks share a superview's size change among the flexible parts.
 * It also covers aspect-kept fitting, tag lookup, coordinate conversion, safe-area insets,
 * sizeToFit, move hooks and layout passes. Each test builds a small view tree with View::create,
 * changes one input and compares the result with a hand-computed rectangle or log. expectRectNear
 * is used where the results come from floating division or trigonometry. No test here drives a run
 * loop, so every expectation follows from the setter just called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using platform::AffineTransform;
using platform::AutoresizingMask;
using platform::EdgeInsets;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::View;
using platform::Window;

namespace {

// Compares each component within 1e-9, because scaled, rotated or proportionally shared rectangles
// come from floating arithmetic that exact equality could reject. `what` labels the failing case
// in loops.
void expectRectNear(const Rect& actual, const Rect& expected, const std::string& what = {}) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

}  // namespace

TEST(ViewGeometry, FrameFollowsCenterBoundsAndTransform) {
    auto view = View::create({ 10, 20, 100, 50 });
    // The centre is the origin plus half the size: (10 + 50, 20 + 25).
    EXPECT_EQ(view->center(), (Point { 60, 45 }));
    EXPECT_EQ(view->bounds(), (Rect { 0, 0, 100, 50 }));

    view->setCenter({ 100, 100 });
    // The size is kept and the centre moves, so the origin is (100 - 50, 100 - 25).
    EXPECT_EQ(view->frame(), (Rect { 50, 75, 100, 50 }));

    // A transform changes the frame (its bounding box) but not the centre or the bounds.
    view->setTransform(AffineTransform::scale(2, 2));
    // A scale of 2 about the centre gives a 200 x 100 bounding box around (100, 100), so the
    // origin is (0, 50).
    expectRectNear(view->frame(), { 0, 50, 200, 100 });
    EXPECT_EQ(view->bounds().size, (Size { 100, 50 }));
    view->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    // A quarter turn swaps the extents: 50 x 100 around (100, 100) gives the origin (75, 50). The
    // near comparison absorbs the rounding of cos(π/2).
    expectRectNear(view->frame(), { 75, 50, 50, 100 });

    // Back to identity, setting the frame moves the centre and resizes the bounds.
    view->setTransform(AffineTransform::identity());
    view->setFrame({ 0, 0, 40, 30 });
    EXPECT_EQ(view->center(), (Point { 20, 15 }));
    EXPECT_EQ(view->bounds(), (Rect { 0, 0, 40, 30 }));

    // Under a scale, setting the frame keeps the scale and sizes the bounds to match.
    view->setTransform(AffineTransform::scale(2, 2));
    // A frame of 80 x 60 under a scale of 2 means bounds of 40 x 30, with the centre at (40, 30).
    view->setFrame({ 0, 0, 80, 60 });
    EXPECT_EQ(view->bounds().size, (Size { 40, 30 }));
    expectRectNear(view->frame(), { 0, 0, 80, 60 });
}

TEST(ViewGeometry, AutoresizingSharesTheChangeAmongFlexibleParts) {
    using M = AutoresizingMask;
    // Superview 100 x 100 grows to 200 x 150; the child starts at (10, 20, 30, 40), so its right
    // margin is 60 and its bottom margin 40.
    struct Case {
        const char* what;
        AutoresizingMask mask;
        Rect expected;
    };
    // Width grows by 100 and height by 50. The flexible parts split the growth in proportion to
    // their current sizes. For example, with left 10, width 30 and right 60 all flexible, they
    // gain 10, 30 and 60, giving x 20 and width 60.
    const Case cases[] = {
        { "none stays", M::none, { 10, 20, 30, 40 } },
        { "flexible width takes all", M::flexibleWidth, { 10, 20, 130, 40 } },
        { "flexible left margin moves", M::flexibleLeftMargin, { 110, 20, 30, 40 } },
        { "flexible right margin stays", M::flexibleRightMargin, { 10, 20, 30, 40 } },
        { "left and right margins share 10:60",
          M::flexibleLeftMargin | M::flexibleRightMargin,
          { 10 + 100.0 * 10 / 70, 20, 30, 40 } },
        { "width and right margin share 30:60",
          M::flexibleWidth | M::flexibleRightMargin,
          { 10, 20, 30 + 100.0 * 30 / 90, 40 } },
        { "all three share 10:30:60",
          M::flexibleLeftMargin | M::flexibleWidth | M::flexibleRightMargin,
          { 20, 20, 60, 40 } },
        { "flexible height takes all", M::flexibleHeight, { 10, 20, 30, 90 } },
        { "top margin and height share 20:40",
          M::flexibleTopMargin | M::flexibleHeight,
          { 10, 20 + 50.0 * 20 / 60, 30, 40 + 50.0 * 40 / 60 } },
        { "fill", M::flexibleWidth | M::flexibleHeight, { 10, 20, 130, 90 } },
    };
    // A fresh parent for each case keeps the masks from affecting each other. Setting the parent's
    // frame after addSubview is what triggers the autoresize.
    for (const auto& c : cases) {
        auto parent = View::create({ 0, 0, 100, 100 });
        auto child = View::create({ 10, 20, 30, 40 });
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame({ 0, 0, 200, 150 });
        expectRectNear(child->frame(), c.expected, c.what);
    }
}

TEST(ViewGeometry, AutoresizingOffAndZeroSizedParts) {
    auto parent = View::create({ 0, 0, 100, 100 });
    auto child = View::create({ 0, 0, 100, 0 });
    child->setAutoresizingMask(AutoresizingMask::flexibleHeight | AutoresizingMask::flexibleBottomMargin);
    parent->addSubview(child);
    // Height 0 and bottom margin 100: the whole growth goes to the margin.
    parent->setBounds({ 0, 0, 100, 200 });
    // The proportion is 0:100, so the height stays 0 and the margin takes the whole 100.
    EXPECT_EQ(child->frame(), (Rect { 0, 0, 100, 0 }));

    auto edge = View::create({ 0, 100, 100, 0 });
    edge->setAutoresizingMask(AutoresizingMask::flexibleHeight | AutoresizingMask::flexibleBottomMargin);
    auto holder = View::create({ 0, 0, 100, 100 });
    holder->addSubview(edge);
    // Nothing to share in proportion to: the parts share equally.
    holder->setBounds({ 0, 0, 100, 140 });
    // Both the height and the bottom margin are 0, so the 40 points of growth split equally:
    // height 20 and margin 20.
    EXPECT_EQ(edge->frame(), (Rect { 0, 100, 100, 20 }));

    holder->setAutoresizesSubviews(false);
    holder->setBounds({ 0, 0, 100, 500 });
    // With autoresizesSubviews off, the 360 points of growth leave the subview's frame as it was.
    EXPECT_EQ(edge->frame(), (Rect { 0, 100, 100, 20 }));
}

// The autoresized frame is computed first, then the designed shape is scaled to fit inside it and
// centred. Example: on 195 x 844, widths scale by 0.5 and heights by 1. The frame becomes x 82.5,
// width 30, y 60, height 60. The 30 x 30 square then sits 15 lower, at y 75.
TEST(ViewGeometry, AViewThatKeepsItsShapeFitsCentredInItsAutoresizedFrameWithoutDrift) {
    using M = AutoresizingMask;
    const M scales = M::flexibleLeftMargin | M::flexibleWidth | M::flexibleRightMargin |
                     M::flexibleTopMargin | M::flexibleHeight | M::flexibleBottomMargin;
    // A round 60 x 60 button at (165, 60) and a 80 x 107 card at (20, 200) on a 390 x 844 screen.
    struct Case {
        const char* what;
        Rect designed;
        Size screen;
        Rect expected;
    };
    const Case cases[] = {
        // 375 x 667: widths scale by 375/390, heights by 667/844; the smaller scale wins.
        { "round button, shorter screen",
          { 165, 60, 60, 60 },
          { 375, 667 },
          { 165 * 375.0 / 390 + (60 * 375.0 / 390 - 60 * 667.0 / 844) / 2, 60 * 667.0 / 844, 60 * 667.0 / 844,
            60 * 667.0 / 844 } },
        { "card, shorter screen",
          { 20, 200, 80, 107 },
          { 375, 667 },
          { 20 * 375.0 / 390 + (80 * 375.0 / 390 - 107 * 667.0 / 844 * 80 / 107) / 2, 200 * 667.0 / 844,
            107 * 667.0 / 844 * 80 / 107, 107 * 667.0 / 844 } },
        { "same proportions: plain scaling", { 165, 60, 60, 60 }, { 780, 1688 }, { 330, 120, 120, 120 } },
        { "narrower screen: fitted by width", { 165, 60, 60, 60 }, { 195, 844 }, { 82.5, 75, 30, 30 } },
    };
    for (const auto& c : cases) {
        auto screen = View::create({ 0, 0, 390, 844 });
        auto child = View::create(c.designed);
        child->setAutoresizingMask(scales);
        child->setKeepsAspectRatio(true);
        screen->addSubview(child);
        screen->setBounds({ { 0, 0 }, c.screen });
        expectRectNear(child->frame(), c.expected, c.what);
        // Back and forth: the shape and the place come back exactly.
        screen->setBounds({ 0, 0, 500, 300 });
        screen->setBounds({ 0, 0, 390, 844 });
        expectRectNear(child->frame(), c.designed, c.what);
    }

    // A frame set anew is the new shape.
    auto screen = View::create({ 0, 0, 100, 100 });
    auto child = View::create({ 0, 0, 50, 50 });
    child->setAutoresizingMask(scales);
    child->setKeepsAspectRatio(true);
    screen->addSubview(child);
    screen->setBounds({ 0, 0, 100, 50 });
    // Heights halve, so the 50 x 50 square fits as 25 x 25 inside the 50 x 25 autoresized frame,
    // centred at x 12.5.
    expectRectNear(child->frame(), { 12.5, 0, 25, 25 }, "fitted");
    child->setFrame({ 0, 0, 80, 20 });
    screen->setBounds({ 0, 0, 100, 100 });
    // Height growth of 50 is shared 0:20:30 among the top margin, height and bottom margin, so the
    // autoresized frame is 80 x 40 at y 0. The 80 x 20 shape fits unscaled and is centred at y 10.
    expectRectNear(child->frame(), { 0, 10, 80, 20 }, "after a new frame: 80 x 40 of area, 4:1 kept");
}

// The search is depth-first in pre-order and tests the receiver before its subviews.
TEST(ViewGeometry, ViewWithTagSearchesDepthFirstSelfIncluded) {
    auto root = View::create();
    auto first = View::create();
    auto deep = View::create();
    auto second = View::create();
    root->addSubview(first);
    first->addSubview(deep);
    root->addSubview(second);
    root->setTag(1);
    deep->setTag(7);
    second->setTag(7);
    EXPECT_EQ(root->viewWithTag(1), root);
    EXPECT_EQ(root->viewWithTag(7), deep);  // first subview's subtree before the second subview
    EXPECT_EQ(second->viewWithTag(7), second);
    EXPECT_EQ(root->viewWithTag(3), nullptr);
    EXPECT_EQ(first->viewWithTag(1), nullptr);  // never upwards
}

TEST(ViewGeometry, ConvertsThroughTransformsAndBoundsOrigins) {
    auto window = Window::create({ 0, 0, 390, 844 });
    auto outer = View::create({ 50, 100, 200, 200 });
    auto inner = View::create({ 10, 10, 50, 50 });
    window->addSubview(outer);
    outer->addSubview(inner);

    // With a null target the point ends in the window's coordinates (the window sits at the
    // origin). Inner's origin adds outer's (50, 100) and its own (10, 10).
    EXPECT_EQ(inner->convertPointTo({ 0, 0 }, nullptr), (Point { 60, 110 }));
    EXPECT_EQ(inner->convertPointTo({ 0, 0 }, outer.get()), (Point { 10, 10 }));
    EXPECT_EQ(outer->convertPointFrom({ 60, 110 }, nullptr), (Point { 10, 10 }));
    EXPECT_EQ(inner->convertRectTo({ 0, 0, 5, 5 }, window.get()), (Rect { 60, 110, 5, 5 }));

    // Scrolling the outer view (its bounds origin) moves what it holds.
    outer->setBounds({ 0, 20, 200, 200 });
    // A bounds origin y of 20 shifts the content up by 20, so 110 becomes 90.
    EXPECT_EQ(inner->convertPointTo({ 0, 0 }, nullptr), (Point { 60, 90 }));

    // A scale about the centre of the outer view.
    outer->setBounds({ 0, 0, 200, 200 });
    outer->setTransform(AffineTransform::scale(0.5, 0.5));
    // Outer's centre is (150, 200), and its top-left is (-100, -100) from it. Halved, that is
    // (-50, -50), landing at (100, 150).
    EXPECT_EQ(outer->convertPointTo({ 0, 0 }, nullptr), (Point { 100, 150 }));
    // Converting out and back through the scale must return the original point within floating
    // error.
    Point back = inner->convertPointFrom(inner->convertPointTo({ 3, 4 }, nullptr), nullptr);
    EXPECT_NEAR(back.x, 3, 1e-9);
    EXPECT_NEAR(back.y, 4, 1e-9);
}

TEST(ViewGeometry, SafeAreaInsetsWhereTheViewOverlapsTheUnsafeAreas) {
    // The default device: 390 x 844 with 47 points at the top and 34 at the bottom.
    auto window = Window::create();
    EXPECT_EQ(window->safeAreaInsets(), (EdgeInsets { 47, 0, 34, 0 }));
    auto top = View::create({ 0, 0, 390, 100 });
    auto middle = View::create({ 0, 300, 390, 100 });
    auto low = View::create({ 0, 800, 390, 44 });
    window->addSubview(top);
    window->addSubview(middle);
    window->addSubview(low);
    // The top view overlaps the whole 47-point top area. The low view's span of 800 to 844 covers
    // the bottom area of 810 to 844, so it gets 34. The middle view overlaps neither.
    EXPECT_EQ(top->safeAreaInsets(), (EdgeInsets { 47, 0, 0, 0 }));
    EXPECT_EQ(middle->safeAreaInsets(), (EdgeInsets {}));
    EXPECT_EQ(low->safeAreaInsets(), (EdgeInsets { 0, 0, 34, 0 }));
    // A view outside any window has zero insets, even if it covers the unsafe areas.
    EXPECT_EQ(View::create({ 0, 0, 390, 844 })->safeAreaInsets(), (EdgeInsets {}));  // not in a window
}

TEST(ViewGeometry, SizeToFitKeepsTheOriginAndAsksSizeThatFits) {
    class Fitting : public View {
    public:
        static std::shared_ptr<Fitting> create() { return std::shared_ptr<Fitting>(new Fitting); }
        Size sizeThatFits(Size) const override { return { 70, 21 }; }

    private:
        Fitting() : View({ 5, 6, 10, 10 }) {}
    };
    auto view = Fitting::create();
    view->sizeToFit();
    // The origin (5, 6) is kept and the size comes from sizeThatFits.
    EXPECT_EQ(view->frame(), (Rect { 5, 6, 70, 21 }));
    auto plain = View::create({ 1, 2, 3, 4 });
    plain->sizeToFit();
    // A plain view's frame comes out unchanged.
    EXPECT_EQ(plain->frame(), (Rect { 1, 2, 3, 4 }));
}

TEST(ViewHierarchy, MoveHooksRunInOrderAndSuperviewIsWeak) {
    auto log = std::make_shared<std::vector<std::string>>();
    class Hooked : public View {
    public:
        static std::shared_ptr<Hooked> create(std::shared_ptr<std::vector<std::string>> log) {
            auto view = std::shared_ptr<Hooked>(new Hooked);
            view->m_log = std::move(log);
            return view;
        }
        void willMoveToSuperview(const std::shared_ptr<View>& s) override {
            m_log->push_back(s ? "willMoveToSuperview" : "willMoveToSuperview(none)");
        }
        void didMoveToSuperview() override {
            m_log->push_back(superview() ? "didMoveToSuperview" : "didMoveToSuperview(none)");
        }
        void didMoveToWindow() override {
            m_log->push_back(window() ? "didMoveToWindow" : "didMoveToWindow(none)");
        }

    private:
        Hooked() : View(Rect {}) {}
        std::shared_ptr<std::vector<std::string>> m_log;
    };
    auto window = Window::create();
    auto holder = View::create();
    auto view = Hooked::create(log);
    // The holder has no window yet, so only the superview hooks run here.
    holder->addSubview(view);  // not in a window yet: no window hooks
    // Adding the holder to the window gives the nested view its window, so its didMoveToWindow
    // runs.
    window->addSubview(holder);
    // Removing the holder takes the window away from the nested view as well.
    holder->removeFromSuperview();
    view->removeFromSuperview();
    EXPECT_EQ(*log, (std::vector<std::string> { "willMoveToSuperview", "didMoveToSuperview",
                                                "didMoveToWindow", "didMoveToWindow(none)",
                                                "willMoveToSuperview(none)", "didMoveToSuperview(none)" }));

    // A view cannot hold itself or its ancestors; moving a view takes it from its old superview.
    auto a = View::create();
    auto b = View::create();
    a->addSubview(b);
    // These two calls are refused: a is b's superview, and a view cannot hold itself. So a keeps
    // no superview.
    b->addSubview(a);
    a->addSubview(a);
    EXPECT_EQ(a->superview(), nullptr);
    auto c = View::create();
    // Adding b to c detaches it from a, leaving a with no subviews.
    c->addSubview(b);
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(b->superview(), c);

    // The superview is held weakly: a subview does not keep it alive.
    std::weak_ptr<View> weakParent;
    auto orphan = View::create();
    {
        auto parent = View::create();
        parent->addSubview(orphan);
        weakParent = parent;
    }
    // Once the only strong reference to the parent goes out of scope, the parent is destroyed, and
    // the orphan's superview reads null.
    EXPECT_TRUE(weakParent.expired());
    EXPECT_EQ(orphan->superview(), nullptr);
}

TEST(ViewLayout, LayoutRunsOnceForWhatNeedsItWithControllerHooksAround) {
    auto log = std::make_shared<std::vector<std::string>>();
    class Laying : public View {
    public:
        static std::shared_ptr<Laying> create(std::string name,
                                              std::shared_ptr<std::vector<std::string>> log) {
            auto view = std::shared_ptr<Laying>(new Laying);
            view->m_name = std::move(name);
            view->m_log = std::move(log);
            return view;
        }
        void layoutSubviews() override { m_log->push_back(m_name + ".layoutSubviews"); }

    private:
        Laying() : View({ 0, 0, 10, 10 }) {}
        std::string m_name;
        std::shared_ptr<std::vector<std::string>> m_log;
    };
    auto parent = Laying::create("parent", log);
    auto child = Laying::create("child", log);
    parent->addSubview(child);
    parent->layoutIfNeeded();
    // New views need layout. The parent is laid out before its child in the same call.
    EXPECT_EQ(*log, (std::vector<std::string> { "parent.layoutSubviews", "child.layoutSubviews" }));

    log->clear();
    parent->layoutIfNeeded();
    // Nothing is marked, so a second call lays out nothing.
    EXPECT_TRUE(log->empty());

    // A size change marks the view; the child laid out from its parent's call.
    child->setBounds({ 0, 0, 20, 20 });
    // A bounds size change marks the child, but a pure move does not. So only the child is laid
    // out, through the parent's call.
    child->setCenter({ 50, 50 });  // moving alone does not
    parent->layoutIfNeeded();
    EXPECT_EQ(*log, (std::vector<std::string> { "child.layoutSubviews" }));

    // Asking the child lays out the parent too when both need it.
    log->clear();
    parent->setNeedsLayout();
    child->setNeedsLayout();
    // Asking the child lays out the marked parent first, then the child.
    child->layoutIfNeeded();
    EXPECT_EQ(*log, (std::vector<std::string> { "parent.layoutSubviews", "child.layoutSubviews" }));
}
