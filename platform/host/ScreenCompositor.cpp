/*
 * Builds the host's screen picture from the application's shown windows. Each window keeps an
 * Entry holding a weak reference, its own Renderer, and the placement and size it had when last
 * composed. compose() renders every window, then either adopts a lone full-screen window's backing
 * as the picture or paints every backing into its own ARGB32 surface. That paint covers only the
 * changed pixels when standsAsComposed() holds. needsCompose() makes the same test without
 * drawing. currentScreenPicture() hands the surface out shared or copied, and a reference count
 * above one makes the next compose() copy before drawing.
 */
#include "platform/host/ScreenCompositor.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageSurface.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

ScreenCompositor::ScreenCompositor() = default;

// m_surface always holds exactly one reference, whether it is an own surface or an adopted
// backing, so one destroy releases it.
ScreenCompositor::~ScreenCompositor() {
    if (m_surface != nullptr) {
        cairo_surface_destroy(m_surface);
    }
}

// Linear search. An expired entry locks to null and so never matches a live window.
const ScreenCompositor::Entry* ScreenCompositor::entryFor(const std::shared_ptr<Window>& window) const {
    for (const auto& entry : m_entries) {
        if (entry.window.lock() == window) {
            return &entry;
        }
    }
    return nullptr;
}

ScreenCompositor::Entry* ScreenCompositor::entryFor(const std::shared_ptr<Window>& window) {
    // The non-const overload reuses the const search and casts the result back, since the object
    // is non-const here.
    return const_cast<Entry*>(
        std::as_const(*this).entryFor(window));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
}

namespace {

Float screenScale() {
    const Float scale = Screen::main().scale();
    // A non-positive scale falls back to 1 so pixel sizes and the divisions by scale stay
    // meaningful.
    return scale > 0 ? scale : 1;
}

}  // namespace

bool ScreenCompositor::standsAsComposed(const std::vector<std::shared_ptr<Window>>& windows) const {
    // Any change in screen size, scale, overlay or window count forces a full compose. After that,
    // each index must hold the same window at the placement and size recorded last time, so a
    // reorder or move also fails.
    if (m_surface == nullptr || m_overlayChanged || Screen::main().bounds().size != m_screenSize ||
        screenScale() != m_scale || windows.size() != m_lastOrder.size()) {
        return false;
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Entry* entry = entryFor(windows[i]);
        if (windows[i].get() != m_lastOrder[i] || entry == nullptr ||
            entry->placed != windows[i]->transformToScreen() || entry->size != windows[i]->bounds().size) {
            return false;
        }
    }
    return true;
}

cairo_surface_t* ScreenCompositor::backingShownAsIs(const std::vector<std::shared_ptr<Window>>& windows,
                                                    int width,
                                                    int height) const {
    // Declines when there is more than one window or an overlay, or when the backing's scale
    // differs from the screen's.
    if (windows.size() != 1 || !m_overlay.empty()) {
        return nullptr;
    }
    const Entry* entry = entryFor(windows.front());
    ImageContext* backing = entry != nullptr ? entry->renderer->backingStore() : nullptr;
    if (backing == nullptr || backing->scale() != screenScale()) {
        return nullptr;
    }
    const AffineTransform& m = entry->placed;
    const Rect bounds = windows.front()->bounds();
    // The backing's origin is the window bounds' origin, so tx + bounds.x must be 0 for its first
    // pixel to land on the screen's.
    if (m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1 || m.tx + bounds.x() != 0 || m.ty + bounds.y() != 0) {
        return nullptr;
    }
    cairo_surface_t* surface = cairo_get_target(backing->context().cairoContext());
    // The backing must match the picture exactly: at scale 3 a 390×844 screen needs a 1170×2532
    // ARGB32 backing.
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_width(surface) != width ||
        cairo_image_surface_get_height(surface) != height) {
        return nullptr;
    }
    return surface;
}

bool ScreenCompositor::needsCompose() const {
    const auto windows = Application::shared().shownWindows();
    // any_of runs only when standsAsComposed() holds, which means every shown window has an entry,
    // so entryFor() is not null there.
    return !standsAsComposed(windows) || std::any_of(windows.begin(), windows.end(), [&](const auto& window) {
        return entryFor(window)->renderer->needsDisplay();
    });
}

bool ScreenCompositor::compose() {
    assertMainThread();
    // When every window stands where it stood, over the same screen and overlay, the picture changes
    // only where the windows' renderers redraw: only that part is composed again.
    const auto windows = Application::shared().shownWindows();
    const bool partial = standsAsComposed(windows);
    // As in needsCompose(), the entries exist whenever partial is true. Nothing to redraw answers
    // false without touching the picture.
    if (partial && std::none_of(windows.begin(), windows.end(), [&](const auto& window) {
            return entryFor(window)->renderer->needsDisplay();
        })) {
        return false;
    }
    Size size = Screen::main().bounds().size;
    Float scale = screenScale();
    // ceil keeps fractional edges: 375.5 points at scale 2 give 751 pixels.
    int width = static_cast<int>(std::ceil(size.width * scale));
    int height = static_cast<int>(std::ceil(size.height * scale));
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Windows that are gone take their renderers with them.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry& entry) { return entry.window.expired(); }),
                    m_entries.end());

    // Collects, in screen points, the union of every rendered window's damage mapped through the
    // window's transform.
    Rect changed;
    m_lastOrder.clear();
    for (const auto& window : windows) {
        m_lastOrder.push_back(window.get());
        Entry* entry = entryFor(window);
        if (entry == nullptr) {
            m_entries.push_back({ window, std::make_unique<Renderer>(window), {}, {} });
            entry = &m_entries.back();
        }
        // render() answers whether it drew. Only then does its damage count toward the changed
        // area.
        if (entry->renderer->render()) {
            // The renderer's damage is in the window's backing, whose origin is the bounds' origin.
            const Rect bounds = window->bounds();
            const Rect damage = entry->renderer->stats().damage.offsetBy(bounds.x(), bounds.y());
            changed = changed.unionWith(window->transformToScreen().applyToRect(damage));
        }
        // Recorded after rendering, so the next standsAsComposed() compares against the placement
        // this frame used.
        entry->placed = window->transformToScreen();
        entry->size = window->bounds().size;
    }
    // Dropping the copy here makes currentScreenPicture() copy the shared backing at most once per
    // frame.
    m_shownCopy.reset();
    // One window that covers the screen pixel for pixel, with nothing over it: its backing is the
    // picture, so no second screen-sized picture is kept or filled.
    if (cairo_surface_t* backing = backingShownAsIs(windows, width, height)) {
        // The backing is adopted with an added reference. When it is already the picture, nothing
        // changes.
        if (m_surface != backing) {
            if (m_surface != nullptr) {
                cairo_surface_destroy(m_surface);
            }
            m_surface = cairo_surface_reference(backing);
        }
        m_sharesBacking = true;
        m_screenSize = size;
        m_scale = scale;
    } else if (m_surface == nullptr || m_sharesBacking || size != m_screenSize || scale != m_scale) {
        m_sharesBacking = false;
        if (m_surface != nullptr) {
            cairo_surface_destroy(m_surface);
        }
        m_surface = image_surface::create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(m_surface);
            m_surface = nullptr;
            return false;
        }
        m_screenSize = size;
        m_scale = scale;
    }

    // With changed at x 10.2, width 20, y 5, height 3 and scale 2, this gives x0 = floor(20.4) =
    // 20, x1 = ceil(60.4) = 61, y0 = 10, y1 = 16, so the area is {20, 10, 41, 6}.
    if (partial) {
        // Whole pixels around what changed, inside the screen.
        const double x0 = std::max(0.0, std::floor(changed.minX() * scale));
        const double y0 = std::max(0.0, std::floor(changed.minY() * scale));
        const double x1 = std::min<double>(width, std::ceil(changed.maxX() * scale));
        const double y1 = std::min<double>(height, std::ceil(changed.maxY() * scale));
        // Renderers that needed display but reported no damage inside the screen yield no frame,
        // and the changed area is cleared.
        if (changed.isEmpty() || x1 <= x0 || y1 <= y0) {
            m_changedPixels = {};
            return false;
        }
        m_changedPixels = { x0, y0, x1 - x0, y1 - y0 };
    } else {
        m_changedPixels = { 0, 0, static_cast<Float>(width), static_cast<Float>(height) };
    }

    // The renderer already drew into the picture itself, so only the frame is counted.
    if (m_sharesBacking) {
        m_overlayChanged = false;
        ++m_frames;
        return true;
    }
    // The surface is flushed before its bytes are read and the copy is marked dirty after raw
    // writes, as cairo requires. Dropping the old reference leaves the snapshot as that surface's
    // only owner.
    if (cairo_surface_get_reference_count(m_surface) > 1) {
        // A snapshot still holds the picture (currentScreenPicture): it keeps those pixels, and the
        // picture goes on in a copy.
        cairo_surface_t* copy =
            image_surface::create(CAIRO_FORMAT_ARGB32, width, height, image_surface::Contents::writtenWhole);
        if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(copy);
            return false;
        }
        cairo_surface_flush(m_surface);
        std::memcpy(cairo_image_surface_get_data(copy), cairo_image_surface_get_data(m_surface),
                    static_cast<std::size_t>(cairo_image_surface_get_stride(m_surface)) *
                        static_cast<std::size_t>(height));
        cairo_surface_mark_dirty(copy);
        cairo_surface_destroy(m_surface);
        m_surface = copy;
    }
    GraphicsContext context(m_surface, scale);
    cairo_t* cr = context.cairoContext();
    cairo_matrix_t screenMatrix;
    // The screen matrix is kept so the clip can be set in pixels under the identity matrix and the
    // windows then drawn in points.
    cairo_get_matrix(cr, &screenMatrix);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, m_changedPixels.x(), m_changedPixels.y(), m_changedPixels.width(),
                    m_changedPixels.height());
    cairo_clip(cr);
    // CLEAR inside the clip makes the changed area transparent, so only the windows' pixels show
    // there; OVER then stacks them back to front.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_matrix(cr, &screenMatrix);
    for (const auto& window : windows) {
        const Entry* entry = entryFor(window);
        ImageContext* backing = entry->renderer->backingStore();
        if (backing == nullptr) {
            continue;
        }
        cairo_surface_t* source = cairo_get_target(backing->context().cairoContext());
        cairo_surface_flush(source);
        const AffineTransform& m = entry->placed;
        Rect bounds = window->bounds();
        cairo_save(cr);
        cairo_matrix_t placement;
        cairo_matrix_init(&placement, m.a, m.b, m.c, m.d, m.tx, m.ty);
        cairo_transform(cr, &placement);
        // Placement, then the bounds' origin, then 1 / scale: a backing at scale 2 that is 100
        // pixels wide covers 50 points.
        cairo_translate(cr, bounds.x(), bounds.y());
        cairo_scale(cr, 1 / backing->scale(), 1 / backing->scale());
        cairo_set_source_surface(cr, source, 0, 0);
        if (m.b == 0 && m.c == 0 && m.a == 1 && m.d == 1) {
            // Placed without scaling or turning: pixels are copied as they are.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        }
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // The overlay is drawn inside the same clip, so in a partial compose it is repainted over the
    // changed pixels only.
    if (!m_overlay.empty()) {
        drawOverlay(context, size);
    }
    // Drops the clip and the pixel matrix before the surface is flushed for readers of pixels().
    cairo_restore(cr);
    m_overlayChanged = false;
    cairo_surface_flush(m_surface);
    ++m_frames;
    return true;
}

void ScreenCompositor::setOverlay(std::vector<std::string> lines) {
    // Only a different list marks a change, so repeating the same lines does not force a full
    // compose.
    if (lines != m_overlay) {
        m_overlay = std::move(lines);
        m_overlayChanged = true;
    }
}

void ScreenCompositor::drawOverlay(GraphicsContext& context, Size screen) const {
    std::string text;
    for (const auto& line : m_overlay) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    constexpr Float kMargin = 16;
    constexpr Float kPadding = 14;
    TextLayout layout(text, Font::systemFont(15), Color::whiteColor());
    layout.setNumberOfLines(0);
    layout.setWidth(screen.width - 2 * (kMargin + kPadding));
    Size textSize = layout.size();
    // On a 390-point-wide screen, the text wraps at 390 − 60 = 330 and the box is 358 wide. The
    // box is vertically centred, but never nearer than 16 points to the top.
    Rect box { kMargin, std::max<Float>(kMargin, (screen.height - textSize.height) / 2 - kPadding),
               screen.width - 2 * kMargin, textSize.height + 2 * kPadding };
    context.fillRoundedRect(box, 12, Color::white(0.1, 0.88));
    layout.draw(context, { box.x() + kPadding, box.y() + kPadding });
}

const std::uint8_t* ScreenCompositor::pixels() const {
    // When a window's backing is shared, these accessors read that backing directly.
    return m_surface != nullptr ? cairo_image_surface_get_data(m_surface) : nullptr;
}

int ScreenCompositor::pixelWidth() const {
    return m_surface != nullptr ? cairo_image_surface_get_width(m_surface) : 0;
}

int ScreenCompositor::pixelHeight() const {
    return m_surface != nullptr ? cairo_image_surface_get_height(m_surface) : 0;
}

int ScreenCompositor::stride() const {
    return m_surface != nullptr ? cairo_image_surface_get_stride(m_surface) : 0;
}

std::shared_ptr<Image> ScreenCompositor::image() const {
    return m_surface != nullptr ? Image::fromSurface(m_surface, m_scale) : nullptr;
}

std::shared_ptr<Image> ScreenCompositor::currentScreenPicture() const {
    // needsCompose() being false means standsAsComposed() held, so every shown window has an entry
    // for the loop below.
    if (m_surface == nullptr || !m_overlay.empty() || needsCompose()) {
        return nullptr;
    }
    for (const auto& window : Application::shared().shownWindows()) {
        const AffineTransform& m = entryFor(window)->placed;
        const double x = (m.tx + window->bounds().x()) * m_scale;
        const double y = (m.ty + window->bounds().y()) * m_scale;
        // The offset must land on whole pixels: tx 10.5 passes at scale 2 (21), but is rejected at
        // scale 1.
        if (m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1 || x != std::round(x) || y != std::round(y)) {
            return nullptr;
        }
    }
    // The copy is cached in a mutable member, so a const call can fill it, and compose() clears
    // it.
    if (m_sharesBacking) {
        // The window's renderer draws on into its backing: the snapshot takes a copy, made once per
        // frame.
        if (!m_shownCopy) {
            m_shownCopy = Image::fromSurface(m_surface, m_scale);
        }
        return m_shownCopy;
    }
    // Shared, not copied: the next compose draws into a copy while the snapshot lives.
    return Image::sharingSurface(m_surface, m_scale);
}

}  // namespace platform
