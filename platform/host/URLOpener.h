#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Answers the application's requests to open a URL (Application::openURL), as the platform does:
//  - "http" and "https" links go to the desktop's opener, `xdg-open URL`, started as an argument
//    vector (never through a shell), when the opener is on PATH;
//  - the application's settings URL ("app-settings:") shows the platform's settings page of the
//    application (PlatformSettingsViewController);
//  - anything else is refused.
// Every request is written to the platform log with what came of it. Main thread only.
class URLOpener {
public:
    // Starts a program from an argument vector (argv[0] is looked up on PATH); answers whether it
    // was started.
    using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

    // The platform's settings URL of the application.
    static constexpr const char* settingsURL = "app-settings:";
    // The desktop's opener of web links.
    static constexpr const char* desktopOpener = "xdg-open";

    // Makes this class the application's URL handler. `spawner` starts the desktop's opener; none
    // (headless runs and tests) records the command without starting anything.
    static void install(Spawner spawner);

    // Handles one request; answers whether the URL was opened.
    static bool open(const std::string& url);

    // Every command handed on to be started, in order (also those not started).
    static std::vector<std::vector<std::string>> commands();
    static void resetForTesting();

    // The real spawner: posix_spawnp of `argv` when argv[0] is found on PATH, reaped in the
    // background. Answers false when it is not found or could not be started.
    static bool spawnDetached(const std::vector<std::string>& argv);
    // Whether `program` is an executable file in one of PATH's folders.
    static bool isOnPath(const std::string& program);

    URLOpener() = delete;
};

}  // namespace platform
