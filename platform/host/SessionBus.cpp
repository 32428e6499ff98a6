/*
 * Decides whether any session bus could answer, and sets the bus variable to disabled when none
 * can. The check takes an environment reader and a launcher path as arguments, so it can run
 * against values other than the process's own. disabledHere records that this process itself set
 * the variable. childEnvironment then strips exactly that entry and keeps a value inherited from
 * the parent.
 */
#include "platform/host/SessionBus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace platform {

namespace {

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// The bus library's own address meaning "no session bus": it fails at once instead of launching one.
constexpr const char* kDisabledAddress = "disabled:";
// Where the bus library looks for its launcher when no bus is named.
constexpr const char* kLauncher = "/usr/bin/dbus-launch";

std::atomic<bool>& disabledHere() {
    static std::atomic<bool> disabled { false };
    return disabled;
}

}  // namespace

bool SessionBus::unreachable(const Environment& environment, const std::filesystem::path& launcher) {
    // An unset variable and an empty one both count as not named.
    auto named = [&environment](const char* name) {
        auto value = environment(name);
        return value && !value->empty() ? value : std::nullopt;
    };
    if (named(kAddressVariable)) {
        return false;
    }
    if (auto runtime = named("XDG_RUNTIME_DIR")) {
        struct stat status {};
        const auto socket = std::filesystem::path(*runtime) / "bus";
        if (::stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            return false;
        }
    }
    return ::access(launcher.c_str(), X_OK) != 0;
}

void SessionBus::disableIfUnreachable() {
    auto fromProcess = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    // setenv runs only when the bus is unreachable, and the flag is set only when setenv succeeds;
    // once the flag is set, later calls do nothing.
    if (!disabledHere() && unreachable(fromProcess, kLauncher) &&
        ::setenv(kAddressVariable, kDisabledAddress, 1) == 0) {
        disabledHere() = true;
    }
}

std::vector<char*> SessionBus::childEnvironment() {
    const std::string marker = std::string(kAddressVariable) + "=" + kDisabledAddress;
    std::vector<char*> variables;
    // The null check on environ covers a process with no environment at all: the result is then
    // just the terminating null.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!(disabledHere() && marker == *entry)) {
            variables.push_back(*entry);
        }
    }
    variables.push_back(nullptr);
    return variables;
}

}  // namespace platform
