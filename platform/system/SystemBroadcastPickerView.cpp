/*
 * Draws a round record button. Both a tap and a message sent by name end in buttonPressed, which
 * presents BroadcastSheet with the preferred extension. The tap recognizer's closure holds the
 * view weakly, so the recognizer attached to the view does not keep it alive.
 */
#include "platform/system/SystemBroadcastPickerView.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/system/BroadcastSheet.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace platform {

std::shared_ptr<SystemBroadcastPickerView> SystemBroadcastPickerView::create(const Rect& frame) {
    auto view = std::shared_ptr<SystemBroadcastPickerView>(new SystemBroadcastPickerView(frame));
    auto tap = TapGestureRecognizer::create([weak = std::weak_ptr<SystemBroadcastPickerView>(view)](auto&) {
        if (auto picker = weak.lock()) {
            picker->buttonPressed();
        }
    });
    view->addGestureRecognizer(tap);
    return view;
}

SystemBroadcastPickerView::SystemBroadcastPickerView(const Rect& frame) : View(frame) {}

bool SystemBroadcastPickerView::respondsToSelector(std::string_view selector) {
    return selector == kButtonPressedSelector;
}

// An unknown selector returns false and does nothing.
bool SystemBroadcastPickerView::perform(std::string_view selector) {
    if (!respondsToSelector(selector)) {
        return false;
    }
    buttonPressed();
    return true;
}

void SystemBroadcastPickerView::buttonPressed() {
    BroadcastSheet::present(m_preferredExtension);
}

void SystemBroadcastPickerView::draw(GraphicsContext& context, const Rect& dirtyRect) {
    View::draw(context, dirtyRect);
    // A white ring around a red dot.
    Float side = std::min(bounds().width(), bounds().height());
    // A view with no width or height draws only what View::draw draws.
    if (side <= 0) {
        return;
    }
    Rect ring { (bounds().width() - side) / 2, (bounds().height() - side) / 2, side, side };
    context.fillRoundedRect(ring, side / 2, Color::whiteColor());
    Rect dot { ring.x() + side * 0.2, ring.y() + side * 0.2, side * 0.6, side * 0.6 };
    context.fillRoundedRect(dot, side * 0.3, Color::redColor());
}

}  // namespace platform
