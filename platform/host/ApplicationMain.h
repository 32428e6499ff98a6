#pragma once

#include <functional>
#include <memory>

namespace platform {

class ApplicationDelegate;

// The program's entry, as the platform's application main: reads the launch arguments (an error is
// reported with the usage and answers 2), makes the calling thread the main thread, applies the
// device profile (--device, --device-profile) to the screen, the image scale and the date locale,
// chooses the container (--container), names the user-defaults store after the main bundle's
// identifier, installs the URL opening, makes the delegate, launches it (didFinishLaunching) and
// makes the application active. Then:
//  - with --headless: virtual time; with --script FILE the script is played (runScript, with the
//    screenshots in --screenshots DIR) and its status answered, then the application quits;
//    otherwise the application idles until it is interrupted;
//  - otherwise: the host window (HostWindow) until the user quits; the window starts on a thread of
//    its own (WindowStart) while the application launches. With no display it says so and answers 1
//    before anything is launched; when the video system or the window cannot start after all, it says
//    so once the application has launched, which then quits through its life cycle, and answers 1.
// Interrupting the process (SIGINT, SIGTERM) quits the application through its life cycle.
// Answers the process's exit status.
int applicationMain(int argc,
                    char** argv,
                    const std::function<std::shared_ptr<ApplicationDelegate>()>& makeDelegate);

}  // namespace platform
