/*
 * Shows a two-button alert on the key window's root controller and reports through completion
 * which button was tapped. Each button's action first calls completion with true for the first
 * button or false for cancel, then dismisses the alert. It must run on the main thread.
 */
#include "game/Utils.h"

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace lumaro {

void Utils::showAlert(const std::string& title,
                      const std::string& message,
                      const std::string& cancelButtonTitle,
                      const std::string& firstButtonTitle,
                      const std::function<void(bool)>& completion) {
    platform::assertMainThread();
    auto alert = platform::AlertController::create(title, message, platform::AlertControllerStyle::alert);
    // The actions hold only a weak reference, because the alert owns its actions and a strong one
    // would keep the alert alive through them.
    std::weak_ptr<platform::AlertController> weakAlert = alert;
    auto answer = [weakAlert, completion](bool first) {
        return [weakAlert, completion, first](platform::AlertAction&) {
            if (completion) {
                completion(first);
            }
            // The alert may already be gone by the time a button runs, and then only completion is
            // called.
            if (auto shown = weakAlert.lock()) {
                shown->dismiss(true, [] {});
            }
        };
    };
    alert->addAction(platform::AlertAction::create(firstButtonTitle, platform::AlertActionStyle::defaultStyle,
                                                   answer(true)));
    alert->addAction(
        platform::AlertAction::create(cancelButtonTitle, platform::AlertActionStyle::cancel, answer(false)));

    auto window = platform::Application::shared().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    // Without a key window or root controller nothing is presented, so completion is never called.
    if (!root) {
        return;
    }
    root->present(alert, true);
}

}  // namespace lumaro
