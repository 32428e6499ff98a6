/*
 * Shows one permission alert at a time, in a window of its own, and tracks it through a single
 * static Shown record holding the window, the alert and the waiting handlers. A tap on either
 * action calls answer, which clears the record, hides the window and passes the choice to every
 * handler. A call to show while an alert is up only appends its handler to the record.
 */
#include "platform/system/PermissionDialog.h"

#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Above the application's alerts and the settings page.
constexpr WindowLevel kDialogWindowLevel = windowLevelAlert + 20;

struct Shown {
    std::shared_ptr<Window> window;
    std::shared_ptr<AlertController> alert;
    std::vector<std::function<void(bool)>> handlers;
};

Shown& shown() {
    static Shown state;
    return state;
}

// The state is moved out and reset before any handler runs, so a handler that calls show again
// opens a new dialog instead of joining the closing one.
void answer(bool allowed) {
    Shown closing = std::move(shown());
    shown() = {};
    if (closing.window) {
        closing.window->setHidden(true);
    }
    for (auto& handler : closing.handlers) {
        if (handler) {
            handler(allowed);
        }
    }
    // The window and its views live until the loop turns, after the tap has been delivered.
    RunLoop::main().post([window = closing.window, alert = closing.alert] {});
}

}  // namespace

void PermissionDialog::show(std::string title,
                            std::string message,
                            std::function<void(bool allowed)> handler) {
    assertMainThread();
    // A second ask while one shows adds only its handler; its title and message are dropped, and
    // it receives the same answer as the first.
    if (shown().alert) {
        shown().handlers.push_back(std::move(handler));
        return;
    }
    auto alert = AlertController::create(std::move(title), std::move(message), AlertControllerStyle::alert);
    alert->addAction(
        AlertAction::create(denyTitle, AlertActionStyle::defaultStyle, [](AlertAction&) { answer(false); }));
    alert->addAction(
        AlertAction::create(allowTitle, AlertActionStyle::defaultStyle, [](AlertAction&) { answer(true); }));
    auto window = Window::create(Screen::main().bounds());
    window->setWindowLevel(kDialogWindowLevel);
    auto host = ViewController::create();
    window->setRootViewController(host);
    window->setHidden(false);
    // With a clear host view, only the alert appears over the application.
    host->view()->setBackgroundColor(Color::clearColor());
    host->present(alert, true);
    shown() = { window, alert, { std::move(handler) } };
}

std::shared_ptr<AlertController> PermissionDialog::shownAlert() {
    return shown().alert;
}

}  // namespace platform
