#pragma once

#include <optional>

#include "platform/graphics/Color.h"

namespace platform {

class View;

// A view that can carry a tint colour of its own (controls, image views, bars). The tint that applies
// to any view is the own tint of the nearest such view among the view and its ancestors, else the
// system blue, as the platform inherits tint colours down the view tree.
class Tintable {
public:
    virtual ~Tintable() = default;

    // The tint set on this view itself, if any.
    virtual std::optional<Color> ownTintColor() const = 0;

    // The tint that applies to `view`.
    static Color effectiveTintColor(const View& view);
    // Tells `view` and everything below it that the tint they inherit may have changed: each is laid
    // out and drawn again.
    static void tintColorDidChange(View& view);

protected:
    Tintable() = default;
    Tintable(const Tintable&) = default;
    Tintable& operator=(const Tintable&) = default;
};

}  // namespace platform
