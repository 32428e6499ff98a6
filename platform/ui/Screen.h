#pragma once

#include "platform/graphics/Geometry.h"

namespace platform {

// The device's screen, as the current device profile describes it: its size in points, its scale,
// its size in pixels and the parts that the status bar and the home indicator cover.
class Screen {
public:
    static Screen& main();

    Rect bounds() const;
    Float scale() const;
    // The screen in pixels (portrait).
    Rect nativeBounds() const;
    // The insets of the screen's unsafe areas, which windows and views report as safe-area insets.
    EdgeInsets safeAreaInsets() const;

    // Whether the screen is being recorded, mirrored or captured. The host (or a test) sets it;
    // a change posts capturedDidChangeNotification with the screen as sender.
    bool isCaptured() const { return m_captured; }
    void setCaptured(bool captured);

    static constexpr const char* capturedDidChangeNotification = "platform.screen.capturedDidChange";

    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

private:
    Screen() = default;

    bool m_captured { false };
};

}  // namespace platform
