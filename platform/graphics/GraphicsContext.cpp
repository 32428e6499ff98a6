/*
 * Draws into a cairo surface in points: the constructor scales cairo by the screen scale, and
 * every drawing call goes through that one cairo context. Alpha, blend mode and the fill and
 * stroke colours live in a stack of states kept beside cairo's own, paired by save() and
 * restore(), and the alpha is folded into each source colour as it is set. One-call shapes are
 * built under a PathKeeper so the path a caller is building survives them. Images take a
 * pixel-grid route when the transform is the bare screen scale, resampling once to whole pixels,
 * with cairo's filtered paint as the fallback.
 */
#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/PixelSpans.h"
#include "platform/graphics/RoundedRectPath.h"
#include "platform/graphics/ShadowMask.h"

namespace platform {

namespace {

// Maps each blend mode to the cairo operator that composites the same way; plusLighter becomes
// cairo's additive operator.
cairo_operator_t cairoOperator(BlendMode mode) {
    switch (mode) {
        case BlendMode::normal:
            return CAIRO_OPERATOR_OVER;
        case BlendMode::multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::screen:
            return CAIRO_OPERATOR_SCREEN;
        case BlendMode::overlay:
            return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::darken:
            return CAIRO_OPERATOR_DARKEN;
        case BlendMode::lighten:
            return CAIRO_OPERATOR_LIGHTEN;
        case BlendMode::colorDodge:
            return CAIRO_OPERATOR_COLOR_DODGE;
        case BlendMode::colorBurn:
            return CAIRO_OPERATOR_COLOR_BURN;
        case BlendMode::softLight:
            return CAIRO_OPERATOR_SOFT_LIGHT;
        case BlendMode::hardLight:
            return CAIRO_OPERATOR_HARD_LIGHT;
        case BlendMode::difference:
            return CAIRO_OPERATOR_DIFFERENCE;
        case BlendMode::exclusion:
            return CAIRO_OPERATOR_EXCLUSION;
        case BlendMode::hue:
            return CAIRO_OPERATOR_HSL_HUE;
        case BlendMode::saturation:
            return CAIRO_OPERATOR_HSL_SATURATION;
        case BlendMode::color:
            return CAIRO_OPERATOR_HSL_COLOR;
        case BlendMode::luminosity:
            return CAIRO_OPERATOR_HSL_LUMINOSITY;
        case BlendMode::clear:
            // Cairo's CLEAR paints the source colour on pixel-aligned straight strokes (its
            // rectilinear stroker); removing with an opaque source under DEST_OUT gives the same
            // result everywhere.
            return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::copy:
            return CAIRO_OPERATOR_SOURCE;
        case BlendMode::sourceIn:
            return CAIRO_OPERATOR_IN;
        case BlendMode::sourceOut:
            return CAIRO_OPERATOR_OUT;
        case BlendMode::sourceAtop:
            return CAIRO_OPERATOR_ATOP;
        case BlendMode::destinationOver:
            return CAIRO_OPERATOR_DEST_OVER;
        case BlendMode::destinationIn:
            return CAIRO_OPERATOR_DEST_IN;
        case BlendMode::destinationOut:
            return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::destinationAtop:
            return CAIRO_OPERATOR_DEST_ATOP;
        case BlendMode::xorMode:
            return CAIRO_OPERATOR_XOR;
        case BlendMode::plusLighter:
            return CAIRO_OPERATOR_ADD;
    }
    // Reached only for a value outside the enumerators.
    return CAIRO_OPERATOR_OVER;
}

// Keeps the path being built across a one-off shape drawn with cairo's single path.
class PathKeeper {
public:
    // Copies the path only when one is in progress, then starts an empty one for the shape; the
    // destructor discards whatever the shape left and puts the copy back, so fill, stroke or clip
    // calls inside do not consume the caller's path.
    explicit PathKeeper(cairo_t* cr) : m_cairo(cr) {
        if (cairo_has_current_point(cr)) {
            m_path = cairo_copy_path(cr);
        }
        cairo_new_path(cr);
    }
    ~PathKeeper() {
        cairo_new_path(m_cairo);
        if (m_path) {
            cairo_append_path(m_cairo, m_path);
            cairo_path_destroy(m_path);
        }
    }
    PathKeeper(const PathKeeper&) = delete;
    PathKeeper& operator=(const PathKeeper&) = delete;

private:
    cairo_t* m_cairo;
    cairo_path_t* m_path { nullptr };
};

}  // namespace

GraphicsContext::GraphicsContext(cairo_surface_t* surface, Float scale)
    : m_cairo(cairo_create(surface)), m_scale(scale > 0 ? scale : 1) {
    // From here one user unit is one point and m_scale device pixels, so the line width of 1 is
    // one point.
    cairo_scale(m_cairo, m_scale, m_scale);
    cairo_set_line_width(m_cairo, 1);
}

GraphicsContext::~GraphicsContext() {
    cairo_destroy(m_cairo);
}

Size GraphicsContext::size() const {
    cairo_surface_t* surface = cairo_get_target(m_cairo);
    // Only image surfaces have a known pixel size; others report zero. A 300x200 pixel surface at
    // scale 2 gives 150x100 points.
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        return {};
    }
    return { cairo_image_surface_get_width(surface) / m_scale,
             cairo_image_surface_get_height(surface) / m_scale };
}

void GraphicsContext::save() {
    cairo_save(m_cairo);
    // Pushes a copy of the current state, so changes made after save() are undone by restore();
    // cairo's own state is saved alongside.
    m_states.push_back(state());
}

void GraphicsContext::restore() {
    // The last entry is never popped, and cairo_restore runs only when one was, keeping cairo's
    // stack and m_states at the same depth.
    if (m_states.size() <= 1) {
        return;  // an unmatched restore changes nothing
    }
    m_states.pop_back();
    cairo_restore(m_cairo);
}

void GraphicsContext::translate(Float x, Float y) {
    cairo_translate(m_cairo, x, y);
}

void GraphicsContext::scaleBy(Float sx, Float sy) {
    cairo_scale(m_cairo, sx, sy);
}

void GraphicsContext::rotate(Float radians) {
    cairo_rotate(m_cairo, radians);
}

void GraphicsContext::concat(const AffineTransform& t) {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cairo, &matrix);
}

AffineTransform GraphicsContext::currentTransform() const {
    cairo_matrix_t m;
    cairo_get_matrix(m_cairo, &m);
    // Divides the constructor's scale back out, giving the transform in points: at scale 2 after
    // translate(10, 5), cairo's x0 is 20 and is returned as tx 10.
    return { m.xx / m_scale, m.yx / m_scale, m.xy / m_scale, m.yy / m_scale, m.x0 / m_scale, m.y0 / m_scale };
}

void GraphicsContext::clipToRect(const Rect& rect) {
    PathKeeper keep(m_cairo);
    // Built from min and max, so a rectangle with a negative size clips the area it spans.
    cairo_rectangle(m_cairo, rect.minX(), rect.minY(), rect.maxX() - rect.minX(), rect.maxY() - rect.minY());
    cairo_clip(m_cairo);
}

void GraphicsContext::clipToRoundedRect(const Rect& rect, Float cornerRadius) {
    PathKeeper keep(m_cairo);
    addRoundedRectPath(m_cairo, rect, cornerRadius);
    cairo_clip(m_cairo);
}

Rect GraphicsContext::clipBounds() const {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    // The extents are in the current user space, so they change with later transforms.
    cairo_clip_extents(m_cairo, &x0, &y0, &x1, &y1);
    return { x0, y0, x1 - x0, y1 - y0 };
}

void GraphicsContext::setAlpha(Float alpha) {
    // Kept in the state only; cairo sees it when a source is set, multiplied into the colour's
    // alpha.
    state().alpha = std::clamp(alpha, Float { 0 }, Float { 1 });
}

void GraphicsContext::setBlendMode(BlendMode mode) {
    state().blendMode = mode;
    // The operator goes to cairo now, while setSource() reads the mode again to handle clear.
    cairo_set_operator(m_cairo, cairoOperator(mode));
}

void GraphicsContext::setFillColor(const Color& color) {
    state().fillColor = color;
}

void GraphicsContext::setStrokeColor(const Color& color) {
    state().strokeColor = color;
}

void GraphicsContext::setLineWidth(Float width) {
    // Negative widths become 0.
    cairo_set_line_width(m_cairo, std::max(width, Float { 0 }));
}

void GraphicsContext::setLineCap(LineCap cap) {
    switch (cap) {
        case LineCap::butt:
            cairo_set_line_cap(m_cairo, CAIRO_LINE_CAP_BUTT);
            break;
        case LineCap::round:
            cairo_set_line_cap(m_cairo, CAIRO_LINE_CAP_ROUND);
            break;
        case LineCap::square:
            cairo_set_line_cap(m_cairo, CAIRO_LINE_CAP_SQUARE);
            break;
    }
}

void GraphicsContext::setLineJoin(LineJoin join) {
    switch (join) {
        case LineJoin::miter:
            cairo_set_line_join(m_cairo, CAIRO_LINE_JOIN_MITER);
            break;
        case LineJoin::round:
            cairo_set_line_join(m_cairo, CAIRO_LINE_JOIN_ROUND);
            break;
        case LineJoin::bevel:
            cairo_set_line_join(m_cairo, CAIRO_LINE_JOIN_BEVEL);
            break;
    }
}

void GraphicsContext::setSource(const Color& color) {
    if (state().blendMode == BlendMode::clear) {
        // Clear is drawn as DEST_OUT, which removes destination by the source's alpha, so an
        // opaque source removes it fully.
        cairo_set_source_rgba(m_cairo, 0, 0, 0, 1);  // clearing ignores colour and alpha
        return;
    }
    // The context alpha multiplies the colour's own: colour alpha 0.5 under context alpha 0.4
    // paints at 0.2.
    cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha * state().alpha);
}

void GraphicsContext::fillRect(const Rect& rect, const Color& color) {
    fillRoundedRect(rect, 0, color);
}

void GraphicsContext::fillRoundedRect(const Rect& rect, Float cornerRadius, const Color& color) {
    PathKeeper keep(m_cairo);
    // The source is set before the path is built; the PathKeeper discards the filled path
    // afterwards.
    setSource(color);
    addRoundedRectPath(m_cairo, rect, cornerRadius);
    cairo_fill(m_cairo);
}

void GraphicsContext::strokeRect(const Rect& rect, const Color& color, Float width) {
    strokeRoundedRect(rect, 0, color, width);
}

void GraphicsContext::strokeRoundedRect(const Rect& rect,
                                        Float cornerRadius,
                                        const Color& color,
                                        Float width) {
    // A zero or negative width draws nothing.
    if (width <= 0) {
        return;
    }
    PathKeeper keep(m_cairo);
    // The width is set inside save and restore, so the context's own line width stays as it was.
    cairo_save(m_cairo);
    setSource(color);
    cairo_set_line_width(m_cairo, width);
    addRoundedRectPath(m_cairo, rect, cornerRadius);
    cairo_stroke(m_cairo);
    cairo_restore(m_cairo);
}

void GraphicsContext::clearRect(const Rect& rect) {
    PathKeeper keep(m_cairo);
    cairo_save(m_cairo);
    // Clearing always uses cairo's CLEAR operator, whatever blend mode is set, and removes
    // everything under the rectangle.
    cairo_set_operator(m_cairo, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(m_cairo, rect.minX(), rect.minY(), rect.maxX() - rect.minX(), rect.maxY() - rect.minY());
    cairo_fill(m_cairo);
    cairo_restore(m_cairo);
}

void GraphicsContext::drawShadow(const Rect& rect, Float cornerRadius, const Shadow& shadow) {
    Float opacity = std::clamp(shadow.opacity, Float { 0 }, Float { 1 });
    // Nothing to draw when the shadow is transparent or the rectangle has no area.
    if (opacity <= 0 || shadow.color.alpha <= 0 || rect.isEmpty()) {
        return;
    }
    // The blurred shape, made once per size, corner and blur, masks the shadow colour.
    auto mask = ShadowMask::get(rect.size, cornerRadius, shadow.radius, m_scale);
    if (!mask) {
        return;
    }
    PathKeeper keep(m_cairo);
    const Color& c = shadow.color;
    cairo_set_source_rgba(m_cairo, c.red, c.green, c.blue, c.alpha * opacity * state().alpha);
    // The mask reaches `margin` beyond the shape to hold the blur, so it is placed that far up and
    // left of the offset rectangle.
    cairo_mask_surface(m_cairo, mask->surface(), rect.minX() + shadow.offset.width - mask->margin(),
                       rect.minY() + shadow.offset.height - mask->margin());
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, ContentMode mode, Float alpha) {
    // The image's point size is laid into `rect` by the content mode; the result is where the
    // image is drawn.
    Rect target = contentRect(mode, image.size(), rect);
    if (target.isEmpty() || image.pixelWidth() == 0 || image.pixelHeight() == 0) {
        return;
    }
    PathKeeper keep(m_cairo);
    alpha = std::clamp(alpha, Float { 0 }, Float { 1 }) * state().alpha;
    // The pixel-grid route is tried first; the filtered paint below runs only when it declines.
    if (drawImageOnPixelGrid(image, target, alpha)) {
        return;
    }
    cairo_save(m_cairo);
    cairo_translate(m_cairo, target.minX(), target.minY());
    // After this one user unit is one image pixel in each direction, so the surface is set at the
    // origin unscaled.
    cairo_scale(m_cairo, target.width() / image.pixelWidth(), target.height() / image.pixelHeight());
    cairo_set_source_surface(m_cairo, image.cairoSurface(), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(m_cairo);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    // Pad repeats the edge pixels beyond the image, so filtering does not blend the borders with
    // transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(m_cairo, 0, 0, image.pixelWidth(), image.pixelHeight());
    // Clips to the image's own extent, since with padding the pattern covers the whole plane.
    cairo_clip(m_cairo);
    cairo_paint_with_alpha(m_cairo, alpha);
    cairo_restore(m_cairo);
}

namespace {

// Shared by every context and thread; when off, the direct pixel copies are skipped and cairo
// draws instead.
std::atomic<bool> g_directPixelCopies { true };

// The clip (in device space: the matrix is the identity) as rectangles of whole pixels that do not
// overlap; none when some pixel is partly covered or the clip is not made of rectangles.
std::optional<std::vector<PixelRect>> wholePixelClip(cairo_t* cairo) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cairo);
    std::optional<std::vector<PixelRect>> rects;
    // Cairo reports an error status when the clip is not made of rectangles.
    if (list->status == CAIRO_STATUS_SUCCESS) {
        rects.emplace();
        for (int i = 0; rects && i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            // Any fractional edge means some pixel is partly covered, which whole-pixel copies
            // cannot reproduce.
            if (r.x != std::round(r.x) || r.y != std::round(r.y) || r.width != std::round(r.width) ||
                r.height != std::round(r.height)) {
                rects.reset();
                break;
            }
            rects->push_back({ static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                               static_cast<int>(r.height) });
        }
    }
    cairo_rectangle_list_destroy(list);
    if (rects) {
        const auto overlap = [](const PixelRect& a, const PixelRect& b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        };
        // Checks every pair, so the cost grows with the square of the rectangle count.
        for (std::size_t i = 0; i < rects->size(); ++i) {
            for (std::size_t j = i + 1; j < rects->size(); ++j) {
                if (overlap((*rects)[i], (*rects)[j])) {
                    return std::nullopt;
                }
            }
        }
    }
    return rects;
}

// Whether the context draws straight into the pixels of an ARGB32 picture, device pixels being the
// picture's own.
bool drawsIntoPlainPixels(cairo_t* cairo) {
    // The group target is checked so that, inside a pushed group, the group's surface is what is
    // written.
    cairo_surface_t* target = cairo_get_group_target(cairo);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
        return false;
    }
    double dx = 0;
    double dy = 0;
    double sx = 1;
    double sy = 1;
    cairo_surface_get_device_offset(target, &dx, &dy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    // A device offset or scale would move the surface's pixels away from device coordinates.
    return dx == 0 && dy == 0 && sx == 1 && sy == 1;
}

}  // namespace

void GraphicsContext::setDirectPixelCopies(bool enabled) {
    g_directPixelCopies = enabled;
}

bool GraphicsContext::drawOverOnPixels(cairo_surface_t* source, int left, int top) {
    // Only "over" at full alpha into plain pixels, inside whole-pixel rectangles: there the platform's
    // own copy gives cairo's pixels, copying opaque runs instead of blending them.
    if (!g_directPixelCopies || cairo_get_operator(m_cairo) != CAIRO_OPERATOR_OVER ||
        !drawsIntoPlainPixels(m_cairo)) {
        return false;
    }
    auto spans = PixelSpans::of(source);
    // The clip is read only when the source splits into spans.
    auto clip = spans ? wholePixelClip(m_cairo) : std::nullopt;
    if (!clip) {
        return false;
    }
    // Copies the source's pixel spans into the target at (left, top), limited to the clip
    // rectangles.
    spans->drawOver(source, cairo_get_group_target(m_cairo), left, top, *clip);
    return true;
}

bool GraphicsContext::drawScaledOnceOnPixels(const Image& image, const PixelRect& whole) {
    // Only "over" into plain pixels inside whole-pixel rectangles, where an opaque image replaces what
    // it covers.
    if (!g_directPixelCopies || cairo_get_operator(m_cairo) != CAIRO_OPERATOR_OVER ||
        !drawsIntoPlainPixels(m_cairo)) {
        return false;
    }
    cairo_save(m_cairo);
    // The identity matrix lets the whole-pixel rectangle be given in device pixels.
    cairo_identity_matrix(m_cairo);
    cairo_rectangle(m_cairo, whole.x, whole.y, whole.width, whole.height);
    cairo_clip(m_cairo);
    // The clip is read with `whole` intersected into it, then restored, so the context's clip is
    // unchanged.
    auto clip = wholePixelClip(m_cairo);
    cairo_restore(m_cairo);
    return clip && image.drawScaledOnce(cairo_get_group_target(m_cairo), whole.width, whole.height, whole.x,
                                        whole.y, *clip);
}

bool GraphicsContext::drawImageOnPixelGrid(const Image& image, const Rect& target, Float alpha) {
    // Only where points map to pixels by the context's own scale alone (no rotation, no view scaling):
    // there the image is resampled once to the whole pixels it covers and then copied unscaled, which
    // is far cheaper than resampling it at every frame.
    cairo_matrix_t m;
    cairo_get_matrix(m_cairo, &m);
    constexpr Float kTolerance = 1e-9;
    // Any rotation, skew or scaling beyond the screen scale leaves the pixel grid; the tolerance
    // only absorbs rounding.
    if (m.xy != 0 || m.yx != 0 || std::abs(m.xx - m_scale) > kTolerance ||
        std::abs(m.yy - m_scale) > kTolerance) {
        return false;
    }
    double x0 = target.minX();
    double y0 = target.minY();
    double x1 = target.maxX();
    double y1 = target.maxY();
    cairo_user_to_device(m_cairo, &x0, &y0);
    cairo_user_to_device(m_cairo, &x1, &y1);
    // Edges round to the nearest pixel: a target from 10.3 to 20.6 points at scale 2 spans device
    // 20.6 to 41.2, giving left 21 and width 20.
    const double left = std::round(x0);
    const double top = std::round(y0);
    const double width = std::round(x1) - left;
    const double height = std::round(y1) - top;
    // Less than a pixel, or a side beyond maxPixelGridSide, goes to cairo instead.
    if (width < 1 || height < 1 || width > maxPixelGridSide || height > maxPixelGridSide) {
        return false;
    }
    // Into plain pixels, only the part of the picture that lies on them is resampled.
    const PixelRect whole { static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                            static_cast<int>(height) };
    PixelRect wanted { 0, 0, whole.width, whole.height };
    if (drawsIntoPlainPixels(m_cairo)) {
        cairo_surface_t* pixels = cairo_get_group_target(m_cairo);
        const int x0 = std::max(whole.x, 0);
        const int y0 = std::max(whole.y, 0);
        const int x1 = std::min(whole.x + whole.width, cairo_image_surface_get_width(pixels));
        const int y1 = std::min(whole.y + whole.height, cairo_image_surface_get_height(pixels));
        if (x1 <= x0 || y1 <= y0) {
            // Nothing lands on the surface, so the drawing is done without resampling anything.
            return true;  // none of it shows
        }
        // Only the visible part is asked for: with whole at x = -5 and 20 wide on a 100-pixel
        // surface, wanted starts at 5 and is 15 wide.
        wanted = { x0 - whole.x, y0 - whole.y, x1 - x0, y1 - y0 };
    }
    // The one-step scaled copy is tried only at full alpha.
    if (alpha >= 1 && drawScaledOnceOnPixels(image, whole)) {
        return true;
    }
    PixelRect held;
    // Returns a new reference to the resampled part, with `held` saying where inside `whole` it
    // lies; null sends the draw back to cairo's filtered paint.
    cairo_surface_t* source = image.surfaceScaledTo(whole.width, whole.height, wanted, held);
    if (source == nullptr) {
        return false;
    }
    const int sourceLeft = whole.x + held.x;
    const int sourceTop = whole.y + held.y;
    cairo_save(m_cairo);
    cairo_identity_matrix(m_cairo);
    cairo_rectangle(m_cairo, sourceLeft, sourceTop, held.width, held.height);
    // Clipped to the held part so nothing beyond the resampled pixels is painted.
    cairo_clip(m_cairo);
    // Partial alpha always paints through cairo; at full alpha the direct span copy is tried
    // first.
    if (alpha < 1 || !drawOverOnPixels(source, sourceLeft, sourceTop)) {
        cairo_set_source_surface(m_cairo, source, sourceLeft, sourceTop);
        cairo_paint_with_alpha(m_cairo, alpha);
    }
    cairo_restore(m_cairo);
    cairo_surface_destroy(source);  // cairo keeps its own reference while it is the source
    return true;
}

void GraphicsContext::beginPath() {
    cairo_new_path(m_cairo);
}

void GraphicsContext::moveTo(Point p) {
    cairo_move_to(m_cairo, p.x, p.y);
}

void GraphicsContext::addLineTo(Point p) {
    // Without a current point the first point starts the path instead of drawing a line.
    if (!cairo_has_current_point(m_cairo)) {
        cairo_move_to(m_cairo, p.x, p.y);
        return;
    }
    cairo_line_to(m_cairo, p.x, p.y);
}

void GraphicsContext::addRect(const Rect& rect) {
    cairo_rectangle(m_cairo, rect.minX(), rect.minY(), rect.maxX() - rect.minX(), rect.maxY() - rect.minY());
}

void GraphicsContext::addRoundedRect(const Rect& rect, Float cornerRadius) {
    addRoundedRectPath(m_cairo, rect, cornerRadius);
}

void GraphicsContext::addEllipseInRect(const Rect& rect) {
    if (rect.isEmpty()) {
        return;
    }
    cairo_save(m_cairo);
    cairo_translate(m_cairo, rect.midX(), rect.midY());
    // Scaling by the half sizes turns the unit circle into the ellipse; cairo stores the path in
    // device space, so it keeps its shape after the restore and the line width is not scaled.
    cairo_scale(m_cairo, rect.width() / 2, rect.height() / 2);
    // A new sub-path keeps the arc from being joined by a line to a point already in the path.
    cairo_new_sub_path(m_cairo);
    cairo_arc(m_cairo, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(m_cairo);
    cairo_restore(m_cairo);
}

void GraphicsContext::closePath() {
    cairo_close_path(m_cairo);
}

void GraphicsContext::strokePath() {
    // Stroking and filling consume the path, so the next shape starts empty.
    setSource(state().strokeColor);
    cairo_stroke(m_cairo);
}

void GraphicsContext::fillPath() {
    setSource(state().fillColor);
    cairo_fill(m_cairo);
}

void GraphicsContext::flush() {
    // Finishes pending drawing so the surface's pixels can be read or copied directly.
    cairo_surface_flush(cairo_get_target(m_cairo));
}

}  // namespace platform
