#pragma once

#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/ContentMode.h"
#include "platform/graphics/Geometry.h"

typedef struct _cairo cairo_t;                  // NOLINT(modernize-use-using,bugprone-reserved-identifier)
typedef struct _cairo_surface cairo_surface_t;  // NOLINT(modernize-use-using,bugprone-reserved-identifier)

namespace platform {

class Image;
struct PixelRect;

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

// How drawn colour combines with what is already there (Porter-Duff and separable blend modes).
enum class BlendMode {
    normal,
    multiply,
    screen,
    overlay,
    darken,
    lighten,
    colorDodge,
    colorBurn,
    softLight,
    hardLight,
    difference,
    exclusion,
    hue,
    saturation,
    color,
    luminosity,
    clear,
    copy,
    sourceIn,
    sourceOut,
    sourceAtop,
    destinationOver,
    destinationIn,
    destinationOut,
    destinationAtop,
    xorMode,
    plusLighter,
};

// A drop shadow as layers cast it: offset in points (positive y is down), blur radius, opacity.
struct Shadow {
    Size offset { 0, -3 };
    Float radius { 3 };
    Float opacity { 0 };
    Color color { Color::blackColor() };
};

// Drawing in points over a cairo surface whose pixels are `scale` times finer. The origin is the
// top left corner, y grows downwards. State (transform, clip, colours, line settings, blend mode,
// alpha) is saved and restored as a stack. Main-thread use is not required: one context belongs to
// one thread at a time.
class GraphicsContext {
public:
    // Draws into `surface` (a cairo reference is taken and released by the destructor).
    GraphicsContext(cairo_surface_t* surface, Float scale);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    Float scale() const { return m_scale; }
    // The surface's size in points.
    Size size() const;

    void save();
    void restore();

    // Transforms act on what is drawn after them, in the current user space.
    void translate(Float x, Float y);
    void scaleBy(Float sx, Float sy);
    void rotate(Float radians);
    void concat(const AffineTransform& transform);
    // The transform from user space to points (the pixel scale left out).
    AffineTransform currentTransform() const;

    // Clips intersect the current clip.
    void clipToRect(const Rect& rect);
    void clipToRoundedRect(const Rect& rect, Float cornerRadius);
    // The clip's bounds in user space.
    Rect clipBounds() const;

    void setAlpha(Float alpha);  // multiplies every colour and image drawn
    Float alpha() const { return state().alpha; }
    void setBlendMode(BlendMode mode);
    BlendMode blendMode() const { return state().blendMode; }
    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setLineWidth(Float width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);

    // Shapes with an explicit colour (the current fill/stroke colour is left alone).
    void fillRect(const Rect& rect, const Color& color);
    void fillRoundedRect(const Rect& rect, Float cornerRadius, const Color& color);
    // Strokes centred on the rectangle's edge (a border inside `rect` is the rect inset by width / 2).
    void strokeRect(const Rect& rect, const Color& color, Float width);
    void strokeRoundedRect(const Rect& rect, Float cornerRadius, const Color& color, Float width);
    // Makes the rectangle fully transparent, whatever the blend mode.
    void clearRect(const Rect& rect);
    // The shadow that a rounded rectangle casts (drawn alone: draw the shape itself afterwards).
    void drawShadow(const Rect& rect, Float cornerRadius, const Shadow& shadow);

    // Draws `image` laid into `rect` by `mode` with an extra alpha, under the current blend mode.
    // Content reaching beyond `rect` (aspect fill, center) is not clipped.
    void drawImage(const Image& image,
                   const Rect& rect,
                   ContentMode mode = ContentMode::scaleToFill,
                   Float alpha = 1);

    // The current path, in user space.
    void beginPath();
    void moveTo(Point p);
    void addLineTo(Point p);
    void addRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, Float cornerRadius);
    void addEllipseInRect(const Rect& rect);
    void closePath();
    // Stroke or fill the current path with the current colour and settings, then clear it. A
    // zero-length segment leaves a dot with round or square caps, nothing with butt caps.
    void strokePath();
    void fillPath();

    // Finishes pending drawing so that the surface's pixels are current.
    void flush();

    // The cairo context, for platform code that draws with cairo directly (text layout). Its user
    // space is this context's; leave its state as found.
    cairo_t* cairoContext() const { return m_cairo; }

    // Images laid on whole pixels at full alpha are copied by the platform's own pixel loops (on by
    // default); off, cairo composites them. The pixels are the same either way: tests compare the two.
    static void setDirectPixelCopies(bool enabled);
    // The longest side, in pixels, of an image laid on whole pixels (resampled once to its size).
    static constexpr int maxPixelGridSide = 16384;

private:
    bool drawImageOnPixelGrid(const Image& image, const Rect& target, Float alpha);
    bool drawOverOnPixels(cairo_surface_t* source, int left, int top);
    // An opaque image drawn at a size for the first time, resampled straight into plain pixels.
    bool drawScaledOnceOnPixels(const Image& image, const PixelRect& whole);
    struct State {
        Float alpha { 1 };
        BlendMode blendMode { BlendMode::normal };
        Color fillColor { Color::blackColor() };
        Color strokeColor { Color::blackColor() };
    };
    const State& state() const { return m_states.back(); }
    State& state() { return m_states.back(); }
    void setSource(const Color& color);

    cairo_t* m_cairo { nullptr };  // owned: one cairo reference
    Float m_scale { 1 };
    std::vector<State> m_states { State {} };
};

}  // namespace platform
