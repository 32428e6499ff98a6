/*
 * Installs the view-controller hooks that start a bug report. A shake opens the annotation screen
 * over a fresh screenshot, and each controller asked whether it can become first responder records
 * its class name in storage. install sets both hooks and the text-view bounds handler, and runs
 * automatically when the library loads. The present helpers wrap a report screen in the themed
 * navigation and present it on the root. presentRecordedVideo first posts to the main run loop, so
 * it may be called off the main thread.
 */
#include "bugreporter/QuorvelReportTriggers.h"

#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "bugreporter/screens/QuorvelResultViewController.h"
#include "bugreporter/screens/QuorvelTextViewPlaceholder.h"
#include "bugreporter/screens/QuorvelThemedNavigation.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelStorageService.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/ViewControllerHooks.h"
#include "platform/ui/Window.h"

namespace quorvel {

namespace {

// dynamic_cast on a null controller yields null, so a missing controller counts as no alert.
bool isAlert(const std::shared_ptr<platform::ViewController>& controller) {
    return dynamic_cast<platform::AlertController*>(controller.get()) != nullptr;
}

// Whether an alert is up over `shaken`: the one its presentation shows, else the one over it, else
// the one over its navigation controller.
bool alertIsUp(platform::ViewController& shaken) {
    if (auto presentation = shaken.presentationController();
        presentation && isAlert(presentation->presentedViewController())) {
        return true;
    }
    if (isAlert(shaken.presentedViewController())) {
        return true;
    }
    auto navigation = shaken.navigationController();
    return navigation && isAlert(navigation->presentedViewController());
}

// Asks `shaken` to dismiss, without animation, once for each view controller presented over the key
// window's root view controller.
void dismissPresentedChain(platform::ViewController& shaken) {
    auto key = platform::Application::shared().keyWindow();
    auto root = key ? key->rootViewController() : nullptr;
    if (!root) {
        return;
    }
    // The chain is collected before any dismissal, because each dismissal changes what
    // presentedViewController returns; with a root and two screens over it, shaken.dismiss runs
    // twice.
    std::vector<std::shared_ptr<platform::ViewController>> chain;
    for (auto presented = root->presentedViewController(); presented;
         presented = presented->presentedViewController()) {
        chain.push_back(presented);
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
        shaken.dismiss(false);
    }
}

}  // namespace

std::shared_ptr<platform::Image> QuorvelReportTriggers::captureScreen() {
    // The platform shows every window on its one (main) screen.
    return platform::Application::shared().snapshotScreen();
}

void QuorvelReportTriggers::captureAndPresent() {
    presentAnnotateScreen(captureScreen());
}

void QuorvelReportTriggers::presentAnnotateScreen(std::shared_ptr<platform::Image> snapshot) {
    auto annotate = QuorvelResultViewController::create();
    annotate->screenshot = std::move(snapshot);
    QuorvelThemedNavigation::presentOnRoot(QuorvelThemedNavigation::make(annotate));
}

void QuorvelReportTriggers::presentDetailsScreen(const platform::URL& videoURL) {
    auto details = QuorvelFeedbackViewController::create();
    details->selectedVideoURL = videoURL;
    details->isRecordedView = true;
    QuorvelThemedNavigation::presentOnRoot(QuorvelThemedNavigation::make(details));
}

void QuorvelReportTriggers::presentRecordedVideo(const platform::URL& videoURL) {
    // Posted to the main run loop, so the details screen is built and presented there whatever
    // thread calls this.
    platform::RunLoop::main().post([videoURL] { presentDetailsScreen(videoURL); });
}

bool QuorvelReportTriggers::motionEnded(platform::ViewController& shaken, platform::EventSubtype motion) {
    const auto& utils = *QuorvelUtils::sharedInstance();
    auto storage = QuorvelStorageService::sharedInstance();
    // Each disabling condition returns true, like the handled path, so the hook answers true in
    // every case.
    if (!storage->storage()->boolForKey(QuorvelStorageKeys::shakeDeviceCaptureScreen) ||
        !storage->applicationRecord() || !utils.isBugReportTypeEnabled() ||
        motion != platform::EventSubtype::motionShake) {
        return true;
    }
    if (alertIsUp(shaken)) {
        shaken.dismiss(false);
    }
    dismissPresentedChain(shaken);
    // Taken after the dismissals are requested, before deciding whether to present.
    auto snapshot = captureScreen();
    // A shake on the annotation screen itself still dismisses and captures, but presents nothing
    // new.
    if (dynamic_cast<QuorvelResultViewController*>(&shaken) != nullptr) {
        return true;
    }
    presentAnnotateScreen(std::move(snapshot));
    return true;
}

bool QuorvelReportTriggers::canBecomeFirstResponder(platform::ViewController& controller) {
    // Every query overwrites the stored name, so the key holds the class of the last controller
    // asked.
    QuorvelStorageService::sharedInstance()->storage()->setString(
        QuorvelStorageKeys::lastOpenedViewController, controller.className());
    return true;
}

void QuorvelReportTriggers::install() {
    platform::ViewControllerHooks::setMotionEndedHook(
        [](platform::ViewController& shaken, platform::EventSubtype motion, const platform::Event&) {
            return motionEnded(shaken, motion);
        });
    platform::ViewControllerHooks::setCanBecomeFirstResponderHook(
        [](platform::ViewController& controller) -> std::optional<bool> {
            return canBecomeFirstResponder(controller);
        });
    // Installed with the hooks, so text-view placeholders are handled from load time as well.
    QuorvelTextViewPlaceholder::installBoundsHandler();
}

namespace {

// Runs when the library is loaded, before the host's code: the extension members are in place for
// every view controller and text view the host makes.
[[gnu::constructor]] void installAtLoad() {
    QuorvelReportTriggers::install();
}

}  // namespace

}  // namespace quorvel
