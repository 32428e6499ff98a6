#pragma once

#include <functional>
#include <memory>

#include "platform/device/DeviceProfile.h"

namespace platform {
class ViewController;
}  // namespace platform

namespace quorvel {

// The framework's additions to the platform's photo library: turning the application's authorization
// into one of two actions (asking the user first when nothing is decided), and the alert that asks for
// access with a way to the application's settings page. Nothing is stored.
//
// Threads: execute() is called on the main thread and applies the table there, within the call; when
// it has to ask, the platform answers on a global queue, and the table is applied again there, with
// the action it runs. Actions must therefore not assume the main thread. showAccessDeniedAlert() may
// be called from any thread: the alert is always presented from the main queue.
class PhotoLibraryExtension {
public:
    using Action = std::function<void()>;

    // Not determined: asks, and applies this table to the answer (not determined again asks again).
    // Restricted or denied: `denied`. Authorized: `granted`. Limited: neither. Anything else is a
    // programming error that ends the process.
    static void execute(Action denied, Action granted);
    // The table for one status (what execute applies, with the current status, and again to each
    // answer).
    static void apply(platform::PhotoAuthorizationStatus status, Action denied, Action granted);

    // An alert without a title: the message that photo access is needed before recording, "Cancel"
    // (closes it) and "Settings" (opens the application's settings page), presented on `presenter`,
    // animated, from the main queue.
    static void showAccessDeniedAlert(std::shared_ptr<platform::ViewController> presenter);

    static constexpr const char* accessDeniedMessage =
        "We need your Photo library access prior to record screen. Please go to the Privacy Setting in "
        "your iPhone and enable it.";
    static constexpr const char* unknownStatusMessage = "PHPhotoLibrary::execute - \"Unknown case\"";

    PhotoLibraryExtension() = delete;
};

}  // namespace quorvel
