#include "platform/ui/Renderer.h"

#include <cairo.h>
#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/PixelSpans.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// More separate rectangles than this are merged into their bounding box.
constexpr std::size_t kMaxDamageRects = 8;

Rect boundingBox(const AffineTransform& m, const Rect& r) {
    if (r.isEmpty()) {
        return {};
    }
    return m.applyToRect(r);
}

// Whether the layer draws a shadow: a shadow follows the layer's background shape, and a layer
// that masks to its bounds clips its own shadow away.
bool castsShadow(const Layer::Properties& p) {
    return p.shadowOpacity > 0 && p.shadowColor.alpha > 0 && !p.masksToBounds && p.backgroundColor &&
           p.backgroundColor->alpha > 0;
}

// What a layer covers in its own coordinates, shadow included.
Rect coverage(const Layer::Properties& p) {
    Rect area = p.bounds;
    if (castsShadow(p)) {
        // The blur reaches about 1.5 radii (three standard deviations of half the radius).
        double spread = 1.5 * std::max(0.0, p.shadowRadius) + 1;
        area = area.unionWith(
            p.bounds.offsetBy(p.shadowOffset.width, p.shadowOffset.height).insetBy(-spread, -spread));
    }
    return area;
}

bool drawsSomething(const Layer::Properties& p) {
    return !p.hidden && p.opacity > 0;
}

// The whole device pixels inside `rect` (points).
PixelRect toPixels(const Rect& rect, Float scale) {
    constexpr Float kTolerance = 1e-6;  // a whole pixel divided by the scale and multiplied back
    const auto x0 = static_cast<int>(std::ceil(rect.minX() * scale - kTolerance));
    const auto y0 = static_cast<int>(std::ceil(rect.minY() * scale - kTolerance));
    const auto x1 = static_cast<int>(std::floor(rect.maxX() * scale + kTolerance));
    const auto y1 = static_cast<int>(std::floor(rect.maxY() * scale + kTolerance));
    return { x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0) };
}

// Clips to device pixel rectangles, whatever the current transform.
void clipToPixels(GraphicsContext& ctx, const std::vector<PixelRect>& rects) {
    cairo_t* cr = ctx.cairoContext();
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    for (const PixelRect& r : rects) {
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
    cairo_set_matrix(cr, &matrix);
}

// `area` without `holes`, as rectangles that do not overlap.
std::vector<PixelRect> subtract(std::vector<PixelRect> area, const std::vector<PixelRect>& holes) {
    for (const PixelRect& hole : holes) {
        std::vector<PixelRect> left;
        for (const PixelRect& r : area) {
            const int top = std::max(r.y, hole.y);
            const int bottom = std::min(r.y + r.height, hole.y + hole.height);
            const int x0 = std::max(r.x, hole.x);
            const int x1 = std::min(r.x + r.width, hole.x + hole.width);
            if (top >= bottom || x0 >= x1) {
                left.push_back(r);
                continue;
            }
            // Above and below the hole across the whole width, beside it in its rows.
            const PixelRect pieces[] = { { r.x, r.y, r.width, top - r.y },
                                         { r.x, bottom, r.width, r.y + r.height - bottom },
                                         { r.x, top, x0 - r.x, bottom - top },
                                         { x1, top, r.x + r.width - x1, bottom - top } };
            for (const PixelRect& piece : pieces) {
                if (piece.width > 0 && piece.height > 0) {
                    left.push_back(piece);
                }
            }
        }
        area = std::move(left);
    }
    return area;
}

}  // namespace

struct Renderer::DrawPass {
    GraphicsContext& context;
    const std::vector<Rect>* damage { nullptr };  // null: draw everything
    TimeInterval now { 0 };
    std::size_t viewsDrawn { 0 };
    // A view that paints everything redrawn fully opaque, and the views above it in the tree: what
    // comes before it in drawing order is hidden by it and left out, until it is reached.
    const View* cover { nullptr };
    std::vector<const View*> coverAncestors;
    bool beforeCover { false };
    // When `coverHasHoles`: where the cover's own drawing is needed (device pixels), the damage
    // without what views drawn after it paint fully opaque.
    std::vector<PixelRect> aroundHoles;
    bool coverHasHoles { false };

    bool leadsToCover(const View& view) const {
        return std::find(coverAncestors.begin(), coverAncestors.end(), &view) != coverAncestors.end();
    }

    bool touchesDamage(const Rect& extent) const {
        if (damage == nullptr) {
            return true;
        }
        return std::any_of(damage->begin(), damage->end(),
                           [&](const Rect& r) { return r.intersects(extent); });
    }
};

void Renderer::drawLayerAndBelow(View& view, const Layer::Properties& p, DrawPass& pass) {
    GraphicsContext& ctx = pass.context;
    if (&view == pass.cover) {
        pass.beforeCover = false;
    }
    if (pass.beforeCover) {
        // Above the cover in the tree: its own look is hidden, what lies below it may not be.
        ctx.save();
        if (p.masksToBounds) {
            ctx.clipToRect(p.bounds);
        }
        auto subviews = view.subviews();  // a copy: a view's drawing may change the tree
        for (const auto& subview : subviews) {
            drawView(*subview, pass, true);
        }
        ctx.restore();
        drawBorder(ctx, p, pass);
        return;
    }
    if (castsShadow(p)) {
        Shadow shadow;
        shadow.offset = p.shadowOffset;
        shadow.radius = p.shadowRadius;
        shadow.opacity = p.shadowOpacity;
        shadow.color = p.shadowColor;
        ctx.drawShadow(p.bounds, p.cornerRadius, shadow);
    }
    ctx.save();
    if (p.masksToBounds) {
        if (p.cornerRadius > 0) {
            ctx.clipToRoundedRect(p.bounds, p.cornerRadius);
        } else {
            ctx.clipToRect(p.bounds);
        }
    }
    const bool leavesHoles = &view == pass.cover && pass.coverHasHoles;
    if (leavesHoles) {
        // What later views paint opaque over the cover is not drawn twice.
        ctx.save();
        clipToPixels(ctx, pass.aroundHoles);
    }
    if (p.backgroundColor && p.backgroundColor->alpha > 0) {
        if (p.cornerRadius > 0) {
            ctx.fillRoundedRect(p.bounds, p.cornerRadius, *p.backgroundColor);
        } else {
            ctx.fillRect(p.bounds, *p.backgroundColor);
        }
    }
    // The view's own drawing stays inside its bounds.
    ctx.save();
    if (!p.masksToBounds) {
        ctx.clipToRect(p.bounds);
    }
    Rect dirty = ctx.clipBounds().intersection(p.bounds);
    if (!dirty.isEmpty()) {
        view.draw(ctx, dirty);
    }
    ctx.restore();
    if (leavesHoles) {
        ctx.restore();
    }
    ++pass.viewsDrawn;
    auto subviews = view.subviews();  // a copy: a view's drawing may change the tree
    for (const auto& subview : subviews) {
        drawView(*subview, pass, true);
    }
    ctx.restore();
    drawBorder(ctx, p, pass);
}

void Renderer::drawBorder(GraphicsContext& ctx, const Layer::Properties& p, const DrawPass& pass) {
    // A border is drawn over the subviews; before the cover is reached it is hidden too.
    if (pass.beforeCover || p.borderWidth <= 0 || p.borderColor.alpha <= 0) {
        return;
    }
    double w = p.borderWidth;
    Rect edge = p.bounds.insetBy(w / 2, w / 2);
    if (p.cornerRadius > 0) {
        ctx.strokeRoundedRect(edge, std::max(0.0, p.cornerRadius - w / 2), p.borderColor, w);
    } else {
        ctx.strokeRect(edge, p.borderColor, w);
    }
}

// Draws a view and its subviews. `placed`: in its superview's coordinates (else in its own).
void Renderer::drawView(View& view, DrawPass& pass, bool placed) {
    // Views wholly outside what is redrawn, or hidden under the cover, are left alone.
    if (!pass.touchesDamage(view.m_renderedExtent) || (pass.beforeCover && !pass.leadsToCover(view))) {
        return;
    }
    const Layer::Properties p = view.layer()->presentationAt(pass.now);
    if (!drawsSomething(p)) {
        return;
    }
    GraphicsContext& ctx = pass.context;
    ctx.save();
    if (placed) {
        ctx.concat(p.toSuperlayer());
    } else {
        ctx.translate(-p.bounds.x(), -p.bounds.y());
    }
    if (p.opacity < 1) {
        // A translucent view is drawn as one picture, then laid down at its opacity.
        cairo_t* cr = ctx.cairoContext();
        cairo_push_group(cr);
        drawLayerAndBelow(view, p, pass);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, p.opacity);
    } else {
        drawLayerAndBelow(view, p, pass);
    }
    ctx.restore();
}

// ---- Damage

struct Renderer::Damage {
    std::vector<Rect> rects;
    TimeInterval now { 0 };
    Rect limit;
    Float scale { 1 };
    bool animating { false };
    // A view and the rectangle (root coords, whole pixels) it paints fully opaque; `order`: its
    // place in drawing order.
    struct Opaque {
        View* view { nullptr };
        Rect area;
        std::size_t order { 0 };
    };
    // Views that paint their whole area opaque, and views whose drawing is opaque inside, in order.
    std::vector<Opaque> opaqueViews;
    std::vector<Opaque> opaqueInteriors;
    std::size_t visited { 0 };

    // The last view in drawing order that hides everything to be redrawn, if any.
    const Opaque* cover() const {
        for (auto it = opaqueViews.rbegin(); it != opaqueViews.rend(); ++it) {
            const Rect& solid = it->area;
            if (std::all_of(rects.begin(), rects.end(), [&](const Rect& r) { return solid.contains(r); })) {
                return &*it;
            }
        }
        return nullptr;
    }

    // What views drawn after `cover` paint opaque (device pixels).
    std::vector<PixelRect> holesAbove(const Opaque& cover) const {
        std::vector<PixelRect> holes;
        for (const Opaque& inner : opaqueInteriors) {
            if (inner.order > cover.order) {
                holes.push_back(toPixels(inner.area, scale));
            }
        }
        return holes;
    }

    // What the view paints fully opaque, inside whole pixels; empty when that is not sure (translucency
    // on the way down, rounded corners, rotation).
    Rect opaqueArea(const View& view,
                    const Layer::Properties& p,
                    const AffineTransform& toRoot,
                    const Rect& clip,
                    bool solid) const {
        const bool paintsOpaque =
            (p.backgroundColor && p.backgroundColor->alpha >= 1) || view.drawsOpaquelyOverBounds();
        if (!solid || p.opacity < 1 || p.cornerRadius > 0 || !paintsOpaque || toRoot.b != 0 ||
            toRoot.c != 0) {
            return {};
        }
        Rect area = boundingBox(toRoot, p.bounds).intersection(clip);
        double x0 = std::ceil(area.minX() * scale) / scale;
        double y0 = std::ceil(area.minY() * scale) / scale;
        double x1 = std::floor(area.maxX() * scale) / scale;
        double y1 = std::floor(area.maxY() * scale) / scale;
        if (x1 <= x0 || y1 <= y0) {
            return {};
        }
        return { x0, y0, x1 - x0, y1 - y0 };
    }

    void add(const Rect& r) {
        Rect clipped = r.intersection(limit);
        if (clipped.isEmpty()) {
            return;
        }
        // Whole pixels, so that edges are redrawn completely.
        double x0 = std::floor(clipped.minX() * scale) / scale;
        double y0 = std::floor(clipped.minY() * scale) / scale;
        double x1 = std::ceil(clipped.maxX() * scale) / scale;
        double y1 = std::ceil(clipped.maxY() * scale) / scale;
        Rect aligned { x0, y0, x1 - x0, y1 - y0 };
        for (auto& existing : rects) {
            if (existing.intersects(aligned) || existing == aligned) {
                existing = existing.unionWith(aligned);
                merge();
                return;
            }
        }
        rects.push_back(aligned);
        if (rects.size() > kMaxDamageRects) {
            Rect all;
            for (const auto& each : rects) {
                all = all.unionWith(each);
            }
            rects = { all };
        }
    }

    // Merges rectangles that have come to overlap.
    void merge() {
        bool again = true;
        while (again) {
            again = false;
            for (std::size_t i = 0; i < rects.size() && !again; ++i) {
                for (std::size_t j = i + 1; j < rects.size(); ++j) {
                    if (rects[i].intersects(rects[j])) {
                        rects[i] = rects[i].unionWith(rects[j]);
                        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                        again = true;
                        break;
                    }
                }
            }
        }
    }

    // Walks the tree, comparing what each view covers now with what it covered when last drawn.
    // `solid`: every view above is drawn at full opacity.
    void collect(View& view,
                 const AffineTransform& parentToRoot,
                 const Rect& clip,
                 bool forced,
                 bool parentShown,
                 bool solid,
                 bool isRoot) {
        const Layer::Properties p = view.m_layer->presentationAt(now);
        const std::size_t order = visited++;
        AffineTransform toRoot = isRoot ? AffineTransform::translation(-p.bounds.x(), -p.bounds.y())
                                        : p.toSuperlayer().concat(parentToRoot);
        bool running = view.m_layer->hasRunningAnimations();
        animating = animating || running;
        bool shown = parentShown && drawsSomething(p);
        if (shown) {
            if (Rect opaque = opaqueArea(view, p, toRoot, clip, solid); !opaque.isEmpty()) {
                opaqueViews.push_back({ &view, opaque, order });
            }
            if (solid && p.opacity >= 1 && !(p.masksToBounds && p.cornerRadius > 0)) {
                Rect inner = view.opaquePixelArea(toRoot, scale).intersection(clip);
                if (!inner.isEmpty()) {
                    opaqueInteriors.push_back({ &view, inner, order });
                }
            }
        }
        Rect covered = shown ? boundingBox(toRoot, coverage(p)).intersection(clip) : Rect {};
        bool changed = forced || view.m_appearanceChanged || running;
        if (changed || covered != view.m_renderedRect) {
            add(covered);
            add(view.m_renderedRect);
        } else if (view.m_needsDisplayRect) {
            add(boundingBox(toRoot, view.m_needsDisplayRect->intersection(p.bounds)).intersection(clip));
        }
        view.m_renderedRect = covered;
        view.m_appearanceChanged = false;
        view.m_needsDisplayRect.reset();
        view.m_subtreeChanged = false;

        Rect childClip = clip;
        if (p.masksToBounds) {
            childClip = clip.intersection(boundingBox(toRoot, p.bounds));
        }
        Rect extent = covered;
        for (const auto& subview : view.m_subviews) {
            // Under rounded clipping the corners are not painted, however opaque the view.
            const bool solidBelow = solid && p.opacity >= 1 && !(p.masksToBounds && p.cornerRadius > 0);
            collect(*subview, toRoot, childClip, changed, shown, solidBelow, false);
            extent = extent.unionWith(subview->m_renderedExtent);
        }
        view.m_renderedExtent = extent;
    }
};

// ---- Renderer

Renderer::Renderer(const std::shared_ptr<Window>& window) : m_window(window) {}

Renderer::~Renderer() = default;

bool Renderer::needsDisplay() const {
    auto window = m_window.lock();
    if (!window) {
        return false;
    }
    return !m_backing || window->m_subtreeChanged || !window->m_pendingDamage.empty();
}

std::shared_ptr<Image> Renderer::image() const {
    return m_backing ? m_backing->image() : nullptr;
}

bool Renderer::render() {
    assertMainThread();
    auto window = m_window.lock();
    if (!window) {
        return false;
    }
    window->layoutIfNeeded();
    Float scale = Screen::main().scale();
    Size size = window->bounds().size;
    bool fresh = false;
    if (!m_backing || m_backing->size() != size || m_backing->scale() != scale) {
        m_backing = ImageContext::begin(size, false, scale);
        fresh = true;
        if (!m_backing) {
            return false;
        }
    }
    if (!fresh && !needsDisplay()) {
        ++m_stats.framesSkipped;
        return false;
    }

    Damage damage;
    damage.now = RunLoop::main().now();
    damage.limit = { { 0, 0 }, size };
    damage.scale = scale;
    if (fresh) {
        damage.add(damage.limit);
    }
    for (const Rect& left : window->m_pendingDamage) {
        damage.add(left);
    }
    window->m_pendingDamage.clear();
    damage.collect(*window, {}, damage.limit, fresh, true, true, true);
    // Running animations change what is shown at every frame.
    window->m_subtreeChanged = damage.animating;

    if (damage.rects.empty()) {
        ++m_stats.framesSkipped;
        return false;
    }

    GraphicsContext& ctx = m_backing->context();
    ctx.save();
    cairo_t* cr = ctx.cairoContext();
    cairo_new_path(cr);
    for (const Rect& r : damage.rects) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    }
    cairo_clip(cr);
    DrawPass pass { ctx, &damage.rects, damage.now };
    if (const Damage::Opaque* cover = damage.cover()) {
        pass.cover = cover->view;
        pass.beforeCover = true;
        for (View* v = cover->view; v != nullptr; v = v->m_superview.lock().get()) {
            pass.coverAncestors.push_back(v);
        }
        if (auto holes = damage.holesAbove(*cover); !holes.empty()) {
            std::vector<PixelRect> area;
            for (const Rect& r : damage.rects) {
                area.push_back(toPixels(r, scale));
            }
            pass.aroundHoles = subtract(std::move(area), holes);
            pass.coverHasHoles = true;
        }
    }
    Rect all;
    Float area = 0;
    for (const Rect& r : damage.rects) {
        if (!pass.cover) {
            ctx.clearRect(r);  // the cover paints over every pixel itself
        }
        all = all.unionWith(r);
        area += r.width() * r.height();
    }
    drawView(*window, pass, false);
    ctx.restore();
    ctx.flush();

    ++m_stats.framesDrawn;
    m_stats.viewsDrawn = pass.viewsDrawn;
    m_stats.damage = all;
    m_stats.damagedArea = area;
    return true;
}

void Renderer::drawPlaced(GraphicsContext& context, View& view) {
    DrawPass pass { context, nullptr, RunLoop::main().now() };
    drawView(view, pass, true);
}

}  // namespace platform
