/*
 * Works out the application's container folders from one root. The root is kept under a mutex and
 * read on each call: an explicit setting comes first, then the LUMARO_CONTAINER variable, then a
 * folder under the user's data home. Each named folder is joined onto the root as it is at that
 * call, and its creation is asked for again every time rather than remembered.
 */
#include "platform/foundation/AppContainer.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"

namespace platform {

namespace {

std::mutex& rootMutex() {
    static std::mutex mutex;
    return mutex;
}

AppContainer::Path& rootSetting() {
    static AppContainer::Path root;
    return root;
}

// HOME is used if it is set and not empty, then the password entry of the real user id, then
// "/tmp", so the answer is never empty.
AppContainer::Path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/tmp";
}

// A failed creation is only logged; the caller still gets the path and meets the error when it
// writes there.
AppContainer::Path folder(const AppContainer::Path& relative) {
    AppContainer::Path path = AppContainer::root() / relative;
    if (auto created = FileManager::defaultManager().createDirectory(path, true, 0700); !created) {
        log::line("Cannot create the container folder: " + created.error().message);
    }
    return path;
}

}  // namespace

void AppContainer::setRoot(const Path& root) {
    std::lock_guard lock(rootMutex());
    rootSetting() = root;
}

AppContainer::Path AppContainer::root() {
    {
        // Only the stored setting is read under the lock; the environment fallbacks below need no
        // lock.
        std::lock_guard lock(rootMutex());
        if (!rootSetting().empty()) {
            return rootSetting();
        }
    }
    if (const char* container = std::getenv("LUMARO_CONTAINER"); container && *container) {
        return container;
    }
    // For example, with HOME=/home/a and no XDG_DATA_HOME, this gives
    // "/home/a/.local/share/Lumaro/container".
    return platformDataFolder() / "container";
}

AppContainer::Path AppContainer::platformDataFolder() {
    return dataHome() / "Lumaro";
}

AppContainer::Path AppContainer::dataHome() {
    // A relative XDG_DATA_HOME is passed over in favour of the home-based default.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && Path(xdg).is_absolute()) {
        return xdg;
    }
    return homeDirectory() / ".local" / "share";
}

AppContainer::Path AppContainer::documents() {
    return folder("Documents");
}

AppContainer::Path AppContainer::library() {
    return folder("Library");
}

AppContainer::Path AppContainer::preferences() {
    return folder(Path("Library") / "Preferences");
}

AppContainer::Path AppContainer::caches() {
    return folder(Path("Library") / "Caches");
}

AppContainer::Path AppContainer::tmp() {
    return folder("tmp");
}

}  // namespace platform
