#pragma once

#include <memory>

#include "platform/ui/Drawing.h"
#include "platform/ui/InkingTool.h"
#include "platform/ui/ToolPickerObserver.h"
#include "platform/ui/View.h"

namespace platform {

// A view that draws ink under a finger (or the mouse): each touch that moves over it adds a stroke of
// its current tool to its drawing. Its drawing can be replaced (an empty one clears it). It can become
// first responder, and as an observer of a tool picker it takes up the tool chosen there.
class CanvasView : public View, public ToolPickerObserver {
public:
    static std::shared_ptr<CanvasView> create(const Rect& frame = {});

    const InkingTool& tool() const { return m_tool; }
    void setTool(const InkingTool& tool) { m_tool = tool; }
    const Drawing& drawing() const { return m_drawing; }
    void setDrawing(Drawing drawing);

    bool canBecomeFirstResponder() override { return true; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void draw(GraphicsContext& context, const Rect& dirtyRect) override;

    void toolPickerSelectedToolDidChange(ToolPicker& picker) override;

private:
    explicit CanvasView(const Rect& frame);
    void extendStroke(const TouchSet& touches);

    InkingTool m_tool;
    Drawing m_drawing;
    bool m_drawingStroke { false };
};

}  // namespace platform
