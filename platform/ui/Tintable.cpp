/*
 * Resolves a view's tint by walking up superviews to the first Tintable with its own colour, else
 * system blue, and marks a view's whole subtree for layout and display when a tint changes.
 */
#include "platform/ui/Tintable.h"

#include "platform/ui/View.h"

namespace platform {

Color Tintable::effectiveTintColor(const View& view) {
    for (const View* v = &view; v != nullptr;) {
        if (const auto* tintable = dynamic_cast<const Tintable*>(v)) {
            if (auto own = tintable->ownTintColor()) {
                return *own;
            }
        }
        auto up = v->superview();
        v = up.get();
    }
    return Color::systemBlueColor();
}

void Tintable::tintColorDidChange(View& view) {
    view.setNeedsLayout();
    view.setNeedsDisplay();
    for (const auto& subview : view.subviews()) {
        tintColorDidChange(*subview);
    }
}

}  // namespace platform
