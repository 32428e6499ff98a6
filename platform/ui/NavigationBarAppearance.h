#pragma once

#include <optional>

#include "platform/graphics/Color.h"
#include "platform/ui/TextAttributes.h"

namespace platform {

// How a navigation bar looks, as one value: a background (configured as the default translucent
// one, opaque or transparent, and optionally a colour of its own), a shadow line colour and the
// title's text attributes. Set on a bar, it takes precedence over the bar's older settings
// (barTintColor, titleTextAttributes, shadowImage).
class NavigationBarAppearance {
public:
    enum class Background { defaultBackground, opaque, transparent };

    NavigationBarAppearance() = default;

    // Each resets the background colour and the shadow colour to the configuration's own.
    void configureWithDefaultBackground();
    void configureWithOpaqueBackground();
    void configureWithTransparentBackground();
    Background background() const { return m_background; }

    const std::optional<Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> color) { m_backgroundColor = color; }
    const std::optional<Color>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<Color> color) { m_shadowColor = color; }
    const TextAttributes& titleTextAttributes() const { return m_titleTextAttributes; }
    void setTitleTextAttributes(TextAttributes attributes) { m_titleTextAttributes = std::move(attributes); }

    // What is drawn: the background colour when set, else the configuration's; likewise the shadow.
    Color resolvedBackgroundColor() const;
    Color resolvedShadowColor() const;

    bool operator==(const NavigationBarAppearance&) const = default;

private:
    Background m_background { Background::defaultBackground };
    std::optional<Color> m_backgroundColor;
    std::optional<Color> m_shadowColor;
    TextAttributes m_titleTextAttributes;
};

}  // namespace platform
