/*
 * Turns the photo library's authorization status into one of two caller-supplied actions, and
 * builds the access-denied alert. execute reads the current status and hands it to apply. apply
 * either runs an action at once or, for an undecided status, asks the platform and calls itself
 * again with the answer, so both paths use the same table. The alert is built and presented inside
 * a block posted to the main queue.
 */
#include "bugreporter/PhotoLibraryExtension.h"

#include <cstdlib>

#include "bugreporter/service/QuorvelLanguageServices.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/host/URLOpener.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace quorvel {

namespace {

std::string localized(std::string_view text) {
    return QuorvelLanguageServices::sharedInstance()->localizedString(text);
}

}  // namespace

void PhotoLibraryExtension::execute(Action denied, Action granted) {
    apply(platform::PhotoLibrary::authorizationStatus(), std::move(denied), std::move(granted));
}

void PhotoLibraryExtension::apply(platform::PhotoAuthorizationStatus status, Action denied, Action granted) {
    using Status = platform::PhotoAuthorizationStatus;
    switch (status) {
        case Status::NotDetermined:
            // Both actions are held until the answer comes, on a queue of the platform's choosing.
            platform::PhotoLibrary::requestAuthorization(
                [denied = std::move(denied), granted = std::move(granted)](Status answer) {
                    // The lambda is not mutable, so its captured actions are const and are copied
                    // into apply; a further not-determined answer asks again through the same
                    // table.
                    apply(answer, denied, granted);
                });
            return;
        case Status::Restricted:
        case Status::Denied:
            if (denied) {
                denied();
            }
            return;
        case Status::Authorized:
            if (granted) {
                granted();
            }
            return;
        case Status::Limited:
            return;
    }
    // Reached only when the status matches none of the cases above; the message is logged, then
    // the process ends.
    platform::log::line(unknownStatusMessage);
    std::abort();
}

void PhotoLibraryExtension::showAccessDeniedAlert(std::shared_ptr<platform::ViewController> presenter) {
    platform::DispatchQueue::main()->async([presenter = std::move(presenter)] {
        // Created inside the posted block, so the alert and its actions are built on the main
        // queue whatever thread called in.
        auto alert = platform::AlertController::create(std::nullopt, localized(accessDeniedMessage),
                                                       platform::AlertControllerStyle::alert);
        alert->addAction(
            platform::AlertAction::create(localized("Cancel"), platform::AlertActionStyle::cancel));
        alert->addAction(platform::AlertAction::create(
            localized("Settings"), platform::AlertActionStyle::defaultStyle, [](platform::AlertAction&) {
                platform::Application::shared().openURL(platform::URLOpener::settingsURL);
            }));
        if (presenter) {
            presenter->present(alert, true);
        }
    });
}

}  // namespace quorvel
