#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Whether the process can reach a session message bus, and, when none can answer, telling the bus
// library so before anything asks it. The keyboard's input-method support in the video start asks for
// the session bus; with no bus named the library forks a launcher to find or start one. That fork copies
// the whole address space while the launch loads the first screen beside it (every page fault of the
// main thread waits for the copy, then each page written pays a copy of its own), and where the
// launcher is not installed it can only fail. The input method then falls back to the X one either way.
class SessionBus {
public:
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;

    // True when nothing could answer as the session bus: no bus address named, no user bus socket in the
    // runtime folder, and no launcher program at `launcher`.
    static bool unreachable(const Environment& environment, const std::filesystem::path& launcher);

    // Names the bus as disabled for this process when it is unreachable. Call before any thread starts
    // (it changes the process's environment); once.
    static void disableIfUnreachable();

    // The environment for a child process: the process's own, without the disabled bus named above, so
    // that a child finds a bus by itself as it would have.
    static std::vector<char*> childEnvironment();
};

}  // namespace platform
