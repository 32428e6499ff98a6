#pragma once

#include <memory>

#include "platform/ui/Window.h"

namespace platform {

class ViewController;

// The windows of the platform's own sheets and pages, above the application's windows.
class SystemWindow {
public:
    // A window of the screen's size at `level`, showing `root`.
    static std::shared_ptr<Window> show(const std::shared_ptr<ViewController>& root, WindowLevel level);
    // Hides the window. A sheet's own button may be what closes it: the window and its views (and
    // whatever `keepAlive` holds) live until the main run loop turns, after the touch that tapped
    // it has been delivered.
    static void close(const std::shared_ptr<Window>& window, std::shared_ptr<void> keepAlive = nullptr);

    SystemWindow() = delete;
};

}  // namespace platform
