#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Finds out, without opening anything, whether this machine can play sound: a sound server of the
// user's (PulseAudio or PipeWire) or a sound card that the kernel lists. Opening the audio library
// on a machine with neither fills standard error with the library's own probing errors; the mixer
// asks here first and plays silently instead.
class AudioOutputProbe {
public:
    // Reads an environment variable; none when it is not set.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;

    // `procRoot` is where the kernel's process folder is (tests give a folder of their own).
    static bool hasOutput(const Environment& environment, const std::filesystem::path& procRoot = "/proc");
    // The process's own environment.
    static Environment processEnvironment();

    AudioOutputProbe() = delete;
};

}  // namespace platform
