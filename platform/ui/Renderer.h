#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Layer.h"

namespace platform {

class GraphicsContext;
class Image;
class ImageContext;
class View;
class Window;

// Draws a window's view tree, as it is shown at this moment (presentation values of the layers),
// into a backing image of the window's size at the screen's scale: backgrounds, rounded corners and
// clipping, borders, shadows, opacity (each translucent view drawn as one group), transforms and the
// views' own draw() hooks.
//
// It redraws only what changed: every change to a view, its layer or the tree marks the view, and
// render() redraws the rectangles those changes touched (where views were and where they are now),
// leaving the rest of the image as it was. Running animations keep their views changing. What an
// opaque view hides (it covers all that is redrawn: full opacity on the way down, square corners, no
// rotation) is not drawn at all. One renderer per window: it keeps its bookkeeping in the views.
//
// The window's own position and transform are left to whoever places its image on the screen.
class Renderer {
public:
    struct Stats {
        std::uint64_t framesDrawn { 0 };    // render() calls that drew something
        std::uint64_t framesSkipped { 0 };  // render() calls with nothing to draw
        std::size_t viewsDrawn { 0 };       // views drawn by the last frame drawn
        Rect damage;                        // bounding box of what the last frame redrew (points)
        Float damagedArea { 0 };            // area the last frame redrew (points², overlaps merged)
    };

    explicit Renderer(const std::shared_ptr<Window>& window);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Whether render() would draw anything (a change, a pending layout or a running animation).
    bool needsDisplay() const;
    // Lays the window out and redraws what changed; answers whether anything was drawn.
    bool render();

    // The backing image as drawn so far (none before the first render).
    std::shared_ptr<Image> image() const;
    ImageContext* backingStore() const { return m_backing.get(); }
    const Stats& stats() const { return m_stats; }

    // Draws `view` and everything below it, where it stands in its superview's coordinates (or, for
    // a window, on the screen), into `context`; the renderer's bookkeeping is left alone.
    static void drawPlaced(GraphicsContext& context, View& view);

private:
    struct Damage;
    struct DrawPass;

    static void drawView(View& view, DrawPass& pass, bool placed);
    static void drawLayerAndBelow(View& view, const Layer::Properties& p, DrawPass& pass);
    static void drawBorder(GraphicsContext& ctx, const Layer::Properties& p, const DrawPass& pass);

    std::weak_ptr<Window> m_window;
    std::unique_ptr<ImageContext> m_backing;
    Stats m_stats;
};

}  // namespace platform
