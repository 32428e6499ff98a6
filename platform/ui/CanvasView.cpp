/*
 * Records finger strokes into the view's drawing and paints them. touchesBegan opens a stroke with
 * the current tool and the first touch's point, and sets m_drawingStroke. Later moves and the end
 * of the touch append points to the last stroke through extendStroke, and a cancel removes that
 * stroke. draw replays every stroke with round caps and joins, scaling the alpha of each stroke's
 * colour by its ink type.
 */
#include "platform/ui/CanvasView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ToolPicker.h"
#include "platform/ui/Touch.h"

namespace platform {

namespace {

// How see-through each ink is, and how much broader than its width a marker draws.
Float inkAlpha(InkType type) {
    // Pencil strokes draw at 0.8 of the colour's alpha and markers at half, so a marker colour
    // with alpha 0.6 is drawn at 0.3.
    switch (type) {
        case InkType::pen:
            return 1;
        case InkType::pencil:
            return 0.8;
        case InkType::marker:
            return 0.5;
    }
    // Reached for any ink type not listed above, which then keeps the colour's alpha unchanged, as
    // a pen does.
    return 1;
}

}  // namespace

std::shared_ptr<CanvasView> CanvasView::create(const Rect& frame) {
    return std::shared_ptr<CanvasView>(new CanvasView(frame));
}

CanvasView::CanvasView(const Rect& frame) : View(frame) {}

void CanvasView::setDrawing(Drawing drawing) {
    m_drawing = std::move(drawing);
    // Clearing the flag stops a touch that was already drawing from appending its points to the
    // last stroke of the new drawing.
    m_drawingStroke = false;
    setNeedsDisplay();
}

void CanvasView::touchesBegan(const TouchSet& touches, const Event& /*event*/) {
    if (touches.empty()) {
        return;
    }
    // Only the first touch counts, and the stroke starts with one point, which draw shows as a dot
    // until the touch moves.
    m_drawing.strokes.push_back({ m_tool, { touches.front()->locationInView(this) } });
    m_drawingStroke = true;
    setNeedsDisplay();
}

void CanvasView::touchesMoved(const TouchSet& touches, const Event& /*event*/) {
    extendStroke(touches);
}

void CanvasView::touchesEnded(const TouchSet& touches, const Event& /*event*/) {
    extendStroke(touches);
    // An ended touch keeps its stroke; only touchesCancelled removes one.
    m_drawingStroke = false;
}

void CanvasView::touchesCancelled(const TouchSet& /*touches*/, const Event& /*event*/) {
    // A touch taken away (by a gesture, say) leaves no ink.
    if (m_drawingStroke && !m_drawing.strokes.empty()) {
        m_drawing.strokes.pop_back();
        setNeedsDisplay();
    }
    m_drawingStroke = false;
}

void CanvasView::extendStroke(const TouchSet& touches) {
    if (!m_drawingStroke || touches.empty() || m_drawing.strokes.empty()) {
        return;
    }
    Point point = touches.front()->locationInView(this);
    auto& points = m_drawing.strokes.back().points;
    // Skipping a repeat of the last point keeps a touch that reports the same location from adding
    // zero-length segments and needless redraws.
    if (points.empty() || points.back() != point) {
        points.push_back(point);
        setNeedsDisplay();
    }
}

void CanvasView::draw(GraphicsContext& context, const Rect& dirtyRect) {
    View::draw(context, dirtyRect);
    context.setLineCap(LineCap::round);
    context.setLineJoin(LineJoin::round);
    for (const auto& stroke : m_drawing.strokes) {
        if (stroke.points.empty()) {
            continue;
        }
        Color color = stroke.tool.color;
        color.alpha *= inkAlpha(stroke.tool.inkType);
        context.setStrokeColor(color);
        context.setLineWidth(stroke.tool.width);
        context.beginPath();
        context.moveTo(stroke.points.front());
        // One point is a dot: a segment of no length, which round caps draw.
        for (std::size_t i = stroke.points.size() == 1 ? 0 : 1; i < stroke.points.size(); ++i) {
            context.addLineTo(stroke.points[i]);
        }
        context.strokePath();
    }
}

// Only strokes begun after this use the picked tool, because draw reads the tool stored in each
// stroke.
void CanvasView::toolPickerSelectedToolDidChange(ToolPicker& picker) {
    m_tool = picker.selectedTool();
}

}  // namespace platform
