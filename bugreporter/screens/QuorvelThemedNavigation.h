#pragma once

#include <memory>

namespace platform {
class NavigationController;
class ViewController;
}  // namespace platform

namespace quorvel {

// The navigation controller that every report screen is presented in: a translucent bar of the
// default style with no shadow line, bar tint and background in the theme colour (read now), white
// items and a white title, shown full screen. From OS version 15 an opaque appearance with the same
// colours serves as the bar's standard and scroll-edge appearance.
class QuorvelThemedNavigation {
public:
    static std::shared_ptr<platform::NavigationController> make(
        const std::shared_ptr<platform::ViewController>& root);
    // Presents `controller` on the framework's root view controller, animated; nothing when the
    // application has none.
    static void presentOnRoot(const std::shared_ptr<platform::ViewController>& controller);

    QuorvelThemedNavigation() = delete;
};

}  // namespace quorvel
