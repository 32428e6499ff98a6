#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;  // NOLINT(modernize-use-using,bugprone-reserved-identifier)

namespace platform {

class GraphicsContext;
class Image;
class Renderer;
class Window;

// The device's screen as the host shows it: every visible window of the application, back to front,
// each drawn by its own Renderer (which redraws only what changed), placed where it stands on the
// screen, into one picture of the screen's size in pixels, transparent where no window draws; an
// optional text overlay on top. When one window covers the screen pixel for pixel and nothing is
// over it, the picture is that window's own backing, not a copy of it.
//
// Nothing is drawn while nothing changed: needsCompose() tells whether a window changed, appeared,
// went or moved, an animation runs, the overlay or the screen changed. When only views inside the
// windows changed, only the pixels around those changes are composed again. Main thread only.
class ScreenCompositor {
public:
    ScreenCompositor();
    ~ScreenCompositor();
    ScreenCompositor(const ScreenCompositor&) = delete;
    ScreenCompositor& operator=(const ScreenCompositor&) = delete;

    bool needsCompose() const;
    // Renders what changed and composes the picture; answers whether the picture was drawn again.
    bool compose();

    // Lines shown in a box over the screen (empty: no overlay).
    void setOverlay(std::vector<std::string> lines);
    const std::vector<std::string>& overlay() const { return m_overlay; }

    // The picture: premultiplied 32-bit ARGB in native byte order (none before the first compose).
    const std::uint8_t* pixels() const;
    int pixelWidth() const;
    int pixelHeight() const;
    int stride() const;
    // A copy of the picture (for tests).
    std::shared_ptr<Image> image() const;
    // The picture when it is the current screen exactly as Application::snapshotScreen() draws it:
    // nothing changed since the last compose, no overlay, and every window placed by whole pixels
    // without scaling or turning (copied, not resampled). None otherwise. The image shares the
    // picture's pixels; while it lives, the next compose draws into a copy. When the picture is a
    // window's backing, the image is a copy of it (one per composed frame).
    std::shared_ptr<Image> currentScreenPicture() const;
    std::uint64_t framesComposed() const { return m_frames; }
    // The part of the picture (pixels) that the last compose drew again: all of it, or, when only
    // views changed, the box around what they changed.
    Rect changedPixels() const { return m_changedPixels; }

private:
    struct Entry {
        std::weak_ptr<Window> window;
        std::unique_ptr<Renderer> renderer;
        AffineTransform placed;  // the window's place on the screen when last composed
        Size size;
    };

    const Entry* entryFor(const std::shared_ptr<Window>& window) const;
    Entry* entryFor(const std::shared_ptr<Window>& window);
    // Whether the picture's frame is as last composed: the same screen and overlay, and these windows
    // in the same order, each where it stood at its size (so only what they redraw can change).
    bool standsAsComposed(const std::vector<std::shared_ptr<Window>>& windows) const;
    void drawOverlay(GraphicsContext& context, Size screen) const;
    // The backing of the one window shown when it is the picture as it stands: ARGB32 of the screen's
    // size in pixels, placed on the screen's origin without scaling or turning, no overlay. Else none.
    cairo_surface_t* backingShownAsIs(const std::vector<std::shared_ptr<Window>>& windows,
                                      int width,
                                      int height) const;

    std::vector<Entry> m_entries;
    std::vector<const Window*> m_lastOrder;
    std::vector<std::string> m_overlay;
    bool m_overlayChanged { false };
    cairo_surface_t* m_surface { nullptr };      // one reference owned
    bool m_sharesBacking { false };              // m_surface is the one window's backing (backingShownAsIs)
    mutable std::shared_ptr<Image> m_shownCopy;  // a snapshot's copy of that backing, until the next compose
    Size m_screenSize;
    Float m_scale { 0 };
    std::uint64_t m_frames { 0 };
    Rect m_changedPixels;
};

}  // namespace platform
