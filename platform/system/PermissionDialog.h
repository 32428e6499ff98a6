#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class AlertController;
class Window;

// The platform's question to the user whether an application may use one of the device's
// facilities: an alert in a window of its own above the application, with "Don't Allow" and
// "Allow". One dialog shows at a time; asking while one shows adds the answer handler to it.
// Main thread only; the handlers run on the main thread, after the dialog has closed.
class PermissionDialog {
public:
    static void show(std::string title, std::string message, std::function<void(bool allowed)> answer);
    // The alert on the screen, if any (for tests and scripts, which can also tap its buttons by text).
    static std::shared_ptr<AlertController> shownAlert();

    static constexpr const char* allowTitle = "Allow";
    static constexpr const char* denyTitle = "Don't Allow";

    PermissionDialog() = delete;
};

}  // namespace platform
