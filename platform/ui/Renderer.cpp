#include "platform/ui/Renderer.h"

#include <cairo.h>
#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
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
    // Views that paint a rectangle (root coords, whole pixels) fully opaque, in drawing order.
    std::vector<std::pair<View*, Rect>> opaqueViews;

    // The last view in drawing order that hides everything to be redrawn, if any.
    View* cover() const {
        for (auto it = opaqueViews.rbegin(); it != opaqueViews.rend(); ++it) {
            const Rect& solid = it->second;
            if (std::all_of(rects.begin(), rects.end(), [&](const Rect& r) { return solid.contains(r); })) {
                return it->first;
            }
        }
        return nullptr;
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
        AffineTransform toRoot = isRoot ? AffineTransform::translation(-p.bounds.x(), -p.bounds.y())
                                        : p.toSuperlayer().concat(parentToRoot);
        bool running = view.m_layer->hasRunningAnimations();
        animating = animating || running;
        bool shown = parentShown && drawsSomething(p);
        if (shown) {
            if (Rect opaque = opaqueArea(view, p, toRoot, clip, solid); !opaque.isEmpty()) {
                opaqueViews.emplace_back(&view, opaque);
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
    if (View* cover = damage.cover()) {
        pass.cover = cover;
        pass.beforeCover = true;
        for (View* v = cover; v != nullptr; v = v->m_superview.lock().get()) {
            pass.coverAncestors.push_back(v);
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
