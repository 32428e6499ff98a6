/*
 * Routes each URL request in one of three ways. The settings prefix shows the settings page. An
 * http or https URL with a host is recorded and handed to the installed spawner. Anything else is
 * refused. The spawner and the recorded commands share one mutex; the spawner is copied out under
 * it and called after unlocking, so a slow start never holds the lock. spawnDetached checks PATH
 * itself, spawns with SessionBus's child environment and reaps the child on a detached thread.
 */
#include "platform/host/URLOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/SessionBus.h"
#include "platform/net/URL.h"
#include "platform/system/PlatformSettingsViewController.h"
#include "platform/ui/Application.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): posix_spawnp passes it on

namespace platform {

namespace {

// commands holds every accepted http or https command in order, whether or not a spawner existed
// or the start succeeded.
struct OpenerState {
    std::mutex mutex;
    URLOpener::Spawner spawner;
    std::vector<std::vector<std::string>> commands;
};

OpenerState& state() {
    static OpenerState opener;
    return opener;
}

// A prefix match: "app-settings:" followed by anything counts; a string shorter than the prefix
// fails the size check before compare runs.
bool isSettingsURL(const std::string& url) {
    std::string_view prefix { URLOpener::settingsURL };
    return url.size() >= prefix.size() && url.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void URLOpener::install(Spawner spawner) {
    {
        std::lock_guard lock(state().mutex);
        state().spawner = std::move(spawner);
    }
    // The handler captures nothing and reads the spawner on each call, so a later install replaces
    // the spawner for every request.
    Application::shared().setOpenURLHandler([](const std::string& url) { return URLOpener::open(url); });
}

bool URLOpener::open(const std::string& url) {
    assertMainThread();
    if (isSettingsURL(url)) {
        PlatformSettingsViewController::show();
        log::linef("Open URL %s: the settings page of the application", url.c_str());
        return true;
    }
    auto parsed = URL::parse(url);
    if (!parsed || !parsed->isHTTP() || !parsed->host() || parsed->host()->empty()) {
        log::linef("Open URL %s: refused (only http, https and the settings URL are opened)", url.c_str());
        return false;
    }
    // One argument for the whole URL: no shell ever sees it, and it cannot be taken for an option
    // because it starts with its scheme.
    std::vector<std::string> argv { desktopOpener, url };
    Spawner spawner;
    {
        std::lock_guard lock(state().mutex);
        // Recorded before the spawner is checked, so that headless runs and tests still see the
        // command.
        state().commands.push_back(argv);
        spawner = state().spawner;
    }
    if (!spawner) {
        log::linef("Open URL %s: not opened (no desktop opener in this run)", url.c_str());
        return false;
    }
    bool started = spawner(argv);
    if (started) {
        log::linef("Open URL %s: handed to %s", url.c_str(), desktopOpener);
    } else {
        log::linef("Open URL %s: not opened (%s is not available)", url.c_str(), desktopOpener);
    }
    return started;
}

std::vector<std::vector<std::string>> URLOpener::commands() {
    std::lock_guard lock(state().mutex);
    return state().commands;
}

void URLOpener::resetForTesting() {
    std::lock_guard lock(state().mutex);
    state().commands.clear();
    state().spawner = nullptr;
}

bool URLOpener::isOnPath(const std::string& program) {
    // A name holding a slash is a path, not a name to look up on PATH, so it is refused here.
    if (program.empty() || program.find('/') != std::string::npos) {
        return false;
    }
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
    std::string_view rest { path };
    while (!rest.empty()) {
        auto colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        // Example: PATH "/usr/bin::/bin" yields "/usr/bin", then an empty entry that is skipped,
        // then "/bin"; a last entry with no colon after it consumes the rest.
        rest = colon == std::string_view::npos ? std::string_view {} : rest.substr(colon + 1);
        if (folder.empty()) {
            continue;  // an empty entry would mean the current folder: not searched on purpose
        }
        std::filesystem::path candidate = std::filesystem::path(folder) / program;
        std::error_code error;
        // With an error_code, is_regular_file answers false instead of throwing; access then
        // checks the execute permission.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

bool URLOpener::spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || !isOnPath(argv.front())) {
        return false;
    }
    std::vector<char*> args;
    // One extra slot for the null that ends the argument list.
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) {
        // The cast serves only the POSIX signature; the pointers borrow argv's strings, which
        // outlive the spawn call.
        args.push_back(const_cast<char*>(arg.c_str()));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    auto environment = SessionBus::childEnvironment();
    int result = ::posix_spawnp(&pid, args.front(), nullptr, nullptr, args.data(), environment.data());
    if (result != 0) {
        log::linef("Could not start %s: %s", argv.front().c_str(), std::strerror(result));
        return false;
    }
    // The opener returns at once or hands over to the browser; its exit is collected so that no
    // zombie stays behind.
    std::thread([pid] {
        int status = 0;
        // Retried only when a signal interrupts the wait.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace platform
