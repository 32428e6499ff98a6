/*
 * Turns a bar appearance into concrete colours. The three configure calls choose a background kind
 * and clear any colour overrides. The resolved getters then prefer an explicitly set colour and
 * otherwise fall back to a fixed colour for each background kind.
 */
#include "platform/ui/NavigationBarAppearance.h"

namespace platform {

// Each configure call clears both colour overrides, so reconfiguring drops earlier
// setBackgroundColor and setShadowColor calls; the title attributes are left as they were.
void NavigationBarAppearance::configureWithDefaultBackground() {
    m_background = Background::defaultBackground;
    m_backgroundColor.reset();
    m_shadowColor.reset();
}

void NavigationBarAppearance::configureWithOpaqueBackground() {
    m_background = Background::opaque;
    m_backgroundColor.reset();
    m_shadowColor.reset();
}

void NavigationBarAppearance::configureWithTransparentBackground() {
    m_background = Background::transparent;
    m_backgroundColor.reset();
    m_shadowColor.reset();
}

Color NavigationBarAppearance::resolvedBackgroundColor() const {
    if (m_backgroundColor) {
        return *m_backgroundColor;
    }
    switch (m_background) {
        case Background::defaultBackground:
            return Color::white(0.97, 0.8);
        case Background::opaque:
            return Color::whiteColor();
        case Background::transparent:
            return Color::clearColor();
    }
    return Color::whiteColor();
}

Color NavigationBarAppearance::resolvedShadowColor() const {
    if (m_shadowColor) {
        return *m_shadowColor;
    }
    return m_background == Background::transparent ? Color::clearColor() : Color::rgba(0, 0, 0, 0.3);
}

}  // namespace platform
