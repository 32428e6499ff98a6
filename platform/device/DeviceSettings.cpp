/*
 * Resolves the device-wide settings folder from a root set at run time, then the environment
 * variable, then the platform data folder, and creates it on each call to folder(); the chosen
 * root is shared by the whole process under one mutex.
 */
#include "platform/device/DeviceSettings.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"

namespace platform {

namespace {

struct RootSetting {
    std::mutex mutex;
    DeviceSettings::Path root;
};

RootSetting& rootSetting() {
    // A function-local static is built once on first use, even when several threads reach it
    // together.
    static RootSetting setting;
    return setting;
}

DeviceSettings::Path chosenRoot() {
    {
        // The lock covers only reading the stored root, so it is not held while the environment
        // and AppContainer are consulted.
        auto& setting = rootSetting();
        std::lock_guard lock(setting.mutex);
        if (!setting.root.empty()) {
            return setting.root;
        }
    }
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is not changed while the program runs
    if (const char* folder = std::getenv("LUMARO_DEVICE_SETTINGS"); folder && *folder) {
        return folder;
    }
    return AppContainer::platformDataFolder() / "device";
}

}  // namespace

void DeviceSettings::setRoot(const Path& root) {
    auto& setting = rootSetting();
    std::lock_guard lock(setting.mutex);
    setting.root = root;
}

DeviceSettings::Path DeviceSettings::folder() {
    Path path = chosenRoot();
    if (auto created = FileManager::defaultManager().createDirectory(path, true, 0700); !created) {
        log::line("Cannot create the device's settings folder: " + created.error().message);
    }
    return path;
}

}  // namespace platform
