/*
 * Shows and hides full-screen windows at a given level for the platform's sheets.
 */
#include "platform/system/SystemWindow.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace platform {

std::shared_ptr<Window> SystemWindow::show(const std::shared_ptr<ViewController>& root, WindowLevel level) {
    auto window = Window::create(Screen::main().bounds());
    window->setWindowLevel(level);
    window->setRootViewController(root);
    window->setHidden(false);
    return window;
}

void SystemWindow::close(const std::shared_ptr<Window>& window, std::shared_ptr<void> keepAlive) {
    // A null window is ignored.
    if (!window) {
        return;
    }
    window->setHidden(true);
    // The empty closure holds copies of the window and keepAlive. They are released only when the
    // main run loop runs it, after the current event is done.
    RunLoop::main().post([window, keepAlive = std::move(keepAlive)] {});
}

}  // namespace platform
