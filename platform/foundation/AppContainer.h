#pragma once

#include <filesystem>

namespace platform {

// The application's sandbox: the folders the platform gives an application for its files.
//
// The root is, in this order: the folder given to setRoot() (the program's `--container DIR`
// argument, or a test's temporary folder); else the LUMARO_CONTAINER environment variable; else
// "container" in platformDataFolder(). Each folder accessor creates its folder, and any missing folder above
// it, with mode 0700 when it does not exist yet; a folder that cannot be created is logged, and the path is
// answered all the same (writing into it then fails with an error value). Safe from any thread.
class AppContainer {
public:
    using Path = std::filesystem::path;

    // Sets the root; an empty path goes back to the environment's choice.
    static void setRoot(const Path& root);
    // The root as chosen now (not created).
    static Path root();
    // The user's data folder: XDG_DATA_HOME when it is an absolute path, otherwise "~/.local/share".
    static Path dataHome();
    // The platform's own folder in the user's data, "<dataHome>/Lumaro": the default container lies
    // in it, and the device's own settings (DeviceSettings).
    static Path platformDataFolder();

    static Path documents();    // Documents
    static Path library();      // Library
    static Path preferences();  // Library/Preferences
    static Path caches();       // Library/Caches
    static Path tmp();          // tmp

    AppContainer() = delete;
};

}  // namespace platform
