#include "platform/media/AudioOutputProbe.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace platform {

namespace {

bool pathExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// /proc/asound/cards lists one card per pair of lines, each pair starting with the card's number;
// a machine without cards has the file say "--- no soundcards ---", or has no such file at all.
bool kernelListsACard(const std::filesystem::path& procRoot) {
    std::ifstream cards(procRoot / "asound" / "cards");
    std::string line;
    while (std::getline(cards, line)) {
        auto first = line.find_first_not_of(' ');
        if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first])) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool AudioOutputProbe::hasOutput(const Environment& environment, const std::filesystem::path& procRoot) {
    auto variable = [&](const char* name) -> std::optional<std::string> {
        auto value = environment ? environment(name) : std::nullopt;
        return value && !value->empty() ? value : std::nullopt;
    };
    // A driver or a server named by the user is the user's choice: the library reports on it.
    if (variable("SDL_AUDIODRIVER") || variable("PULSE_SERVER")) {
        return true;
    }
    if (auto runtime = variable("XDG_RUNTIME_DIR")) {
        const std::filesystem::path folder(*runtime);
        if (pathExists(folder / "pulse" / "native") || pathExists(folder / "pipewire-0")) {
            return true;
        }
    }
    return kernelListsACard(procRoot);
}

AudioOutputProbe::Environment AudioOutputProbe::processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe): read-only use
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
}

}  // namespace platform
