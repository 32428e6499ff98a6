#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct LaunchArgumentsResult;

// What the program was asked to do at launch, from its command line and environment:
//
//   --device NAME          the named device profile (environment: LUMARO_DEVICE)
//   --device-profile FILE  a JSON file of overrides for that profile
//   --container DIR        the application's container folder (environment: LUMARO_CONTAINER)
//   --headless             run without a window
//   --script FILE          a script of user actions to play
//   --screenshots DIR      where screenshots are written
//   --photo-library DIR    the device's photo-library folder
//   --random-seed N        the system's random numbers become the fixed sequence of N (0 to 2^32 - 1),
//                          for scripts that must know what the application draws
//
// An option's value follows it as the next argument or after "=" ("--device=ipad"). A repeated
// option takes its last value; the command line wins over the environment. Parsing only reads: the
// application's entry applies the result.
struct LaunchArguments {
    std::optional<std::string> device;
    std::optional<std::filesystem::path> deviceProfile;
    std::optional<std::filesystem::path> container;
    bool headless { false };
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> screenshots;
    std::optional<std::filesystem::path> photoLibrary;
    std::optional<std::uint32_t> randomSeed;

    bool operator==(const LaunchArguments&) const = default;

    // The arguments, or a message saying what is wrong (an unknown option, a missing value).
    using Result = LaunchArgumentsResult;

    // Reads an environment variable; none when it is not set.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;

    // `arguments` without the program's name.
    static Result parse(const std::vector<std::string>& arguments, const Environment& environment);
    // The program's own arguments (argv[0] is skipped) and the process environment.
    static Result parse(int argc, const char* const* argv);

    // A short description of the options, for an error message or a usage line.
    static std::string usage();
};

struct LaunchArgumentsResult {
    std::optional<LaunchArguments> arguments;
    std::string error;
    explicit operator bool() const { return arguments.has_value(); }
};

}  // namespace platform
