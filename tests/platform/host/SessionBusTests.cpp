// Whether a session bus could answer, and the process's bus named disabled only when none could, without
// reaching child processes.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "platform/host/SessionBus.h"
#include "tests/support/SavedVariable.h"
#include "tests/support/TempDirectory.h"

using platform::SessionBus;

namespace {

// A listening-capable socket file at `path`, as a user's bus leaves in the runtime folder.
int bindSocket(const std::filesystem::path& path) {
    // The socket is bound but never listens. Binding alone creates the socket file at the path.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field, and the zeroed address keeps the last byte as a
    // terminator, so a path that is too long is cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);  // NOLINT
    return fd;
}

}  // namespace

// The environment is a lambda over each case's map, so the process's real variables are never
// read. A named address makes the bus reachable, and so does a socket called bus in the runtime
// folder. An empty address, a plain file, an empty folder, or a launcher that is missing or cannot
// run leave it unreachable.
TEST(SessionBus, UnreachableOnlyWithNoAddressNoUserSocketAndNoLauncher) {
    lumaro::testing::TempDirectory withSocket;
    lumaro::testing::TempDirectory withFile;
    lumaro::testing::TempDirectory empty;
    const int fd = bindSocket(withSocket / "bus");
    std::ofstream(withFile / "bus") << "not a socket";
    const auto launcher = empty / "launcher";
    std::ofstream(launcher) << "#!/bin/sh\n";
    const auto missing = empty / "no-launcher";

    struct Case {
        const char* what;
        std::map<std::string, std::string> variables;
        std::filesystem::path launcher;
        bool unreachable;
    };
    const Case cases[] = {
        { "nothing at all", {}, missing, true },
        { "an address named", { { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/x" } }, missing, false },
        { "an empty address", { { "DBUS_SESSION_BUS_ADDRESS", "" } }, missing, true },
        { "the user's bus socket", { { "XDG_RUNTIME_DIR", withSocket.path() } }, missing, false },
        { "a plain file where the socket would be",
          { { "XDG_RUNTIME_DIR", withFile.path() } },
          missing,
          true },
        { "a runtime folder without a socket", { { "XDG_RUNTIME_DIR", empty.path() } }, missing, true },
        { "a launcher that cannot run", {}, launcher, true },
    };
    for (const auto& c : cases) {
        // A name missing from the map gives nullopt, while a name set to "" gives an empty string,
        // which the empty-address case relies on.
        auto environment = [&c](const std::string& name) -> std::optional<std::string> {
            auto found = c.variables.find(name);
            return found == c.variables.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        EXPECT_EQ(SessionBus::unreachable(environment, c.launcher), c.unreachable) << c.what;
    }
    // Adding the owner's execute bit turns the same file into a launcher that can run, which alone
    // makes the bus reachable.
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    EXPECT_FALSE(SessionBus::unreachable([](const std::string&) { return std::nullopt; }, launcher))
        << "a launcher that can run";
    ::close(fd);
}

TEST(SessionBus, DisabledForTheProcessButNotForItsChildren) {
    // Skipped when dbus-launch can run, since a launchable bus keeps the process from disabling
    // its address.
    if (::access("/usr/bin/dbus-launch", X_OK) == 0) {
        GTEST_SKIP() << "this machine can launch a session bus";
    }
    lumaro::testing::SavedVariable address("DBUS_SESSION_BUS_ADDRESS");
    lumaro::testing::SavedVariable runtime("XDG_RUNTIME_DIR");
    lumaro::testing::TempDirectory noBus;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", noBus.path().c_str(), 1);

    // With no address and an empty runtime folder, the process's address becomes "disabled:".
    SessionBus::disableIfUnreachable();
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");

    // Null-terminated, as exec expects. It leaves out DBUS_SESSION_BUS_ADDRESS but keeps
    // XDG_RUNTIME_DIR, so the disabled address does not pass to child processes.
    auto children = SessionBus::childEnvironment();
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.back(), nullptr);
    bool runtimeKept = false;
    for (char* entry : children) {
        if (entry == nullptr) {
            continue;
        }
        // rfind with position 0 only matches at the start, so this checks that no entry begins
        // with the variable's name.
        EXPECT_NE(std::string(entry).rfind("DBUS_SESSION_BUS_ADDRESS=", 0), 0U) << entry;
        runtimeKept = runtimeKept || std::string(entry) == "XDG_RUNTIME_DIR=" + noBus.path().string();
    }
    EXPECT_TRUE(runtimeKept);
}
