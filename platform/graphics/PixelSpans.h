#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

namespace platform {

// A rectangle of whole device pixels.
struct PixelRect {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
};

// Where each row of an unchanging premultiplied ARGB32 picture is clear, partly covered or opaque, so
// that laying it over another ARGB32 picture at whole pixels copies its opaque runs with the C
// library's copy, skips what is clear and blends only the rest (antialiased edges, rounded corners).
// The result is the very pixels of cairo's "over" operator: each channel becomes
// source + destination x (255 - source alpha) / 255, rounded to the nearest, capped at 255.
// Found once per picture (kept with the cairo surface) and shared by every thread that draws it.
class PixelSpans {
public:
    // The spans of `source`; none unless it is an ARGB32 image surface with pixels.
    static std::shared_ptr<const PixelSpans> of(cairo_surface_t* source);

    // Every pixel fully opaque.
    bool opaque() const { return m_opaque; }
    // A rectangle of the picture's pixels that are all opaque: the opaque run of the middle row, as
    // far up and down as the rows are opaque over it (empty when the middle row has none).
    PixelRect opaqueRect() const { return m_opaqueRect; }

    // Lays `source` (the picture these spans describe) over `target` with its top left corner at
    // (`left`, `top`) of the target's pixels, inside `clip` (rectangles that do not overlap). The
    // target must be an ARGB32 image surface; its pixels are flushed before and marked changed after.
    void drawOver(cairo_surface_t* source,
                  cairo_surface_t* target,
                  int left,
                  int top,
                  const std::vector<PixelRect>& clip) const;

    PixelSpans(const PixelSpans&) = delete;
    PixelSpans& operator=(const PixelSpans&) = delete;
    ~PixelSpans() = default;

private:
    // One row: pixels before `visibleBegin` and from `visibleEnd` are clear (all zero); [opaqueBegin,
    // opaqueEnd) is the row's longest opaque run (empty when it has none, at `visibleEnd`).
    struct Row {
        int visibleBegin { 0 };
        int visibleEnd { 0 };
        int opaqueBegin { 0 };
        int opaqueEnd { 0 };
    };

    explicit PixelSpans(cairo_surface_t* source);

    PixelRect findOpaqueRect() const;

    std::vector<Row> m_rows;
    PixelRect m_opaqueRect;
    int m_width { 0 };
    bool m_opaque { true };
};

}  // namespace platform
