#pragma once

#include <filesystem>

namespace platform {

// The device's own settings: what the platform keeps for the whole device rather than for one
// application (each application's files are in its container, AppContainer). Every application
// started on this device reads the same folder; resetting the device's settings is removing it.
//
// The folder is, in this order: the one given to setRoot() (a test's temporary folder); else the
// LUMARO_DEVICE_SETTINGS environment variable; else "device" in AppContainer::platformDataFolder().
// Safe from any thread.
class DeviceSettings {
public:
    using Path = std::filesystem::path;

    // Sets the folder; an empty path goes back to the environment's choice.
    static void setRoot(const Path& root);
    // The folder as chosen now, created (mode 0700, with any missing folder above it) when it does
    // not exist yet; a folder that cannot be created is logged, and reading or writing in it then
    // fails with an error value.
    static Path folder();

    DeviceSettings() = delete;
};

}  // namespace platform
