/*
 * Turns command-line arguments and two environment variables into a LaunchArguments value, or into
 * a message for the first problem found. Each argument must be a "--" option, optionally written
 * with "=value". Value-taking options are routed through a pointer to the field they fill, so one
 * block reads the value for all of them. After the loop, device and container fall back to
 * environment values only where the command line set nothing. The argc/argv overload copies the
 * arguments and reads the environment with getenv.
 */
#include "platform/foundation/LaunchArguments.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace platform {

namespace {

using Path = std::filesystem::path;

// A result without arguments is a failure, and its operator bool answers false.
LaunchArguments::Result failure(std::string message) {
    return { std::nullopt, std::move(message) };
}

// Decimal digits only: no sign, no blanks, nothing after them.
std::optional<std::uint32_t> wholeNumber(std::string_view text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars for an unsigned type rejects a leading sign or blank and reports overflow. So
    // "4294967296", "12a" and "" each give none, while "007" gives 7.
    auto [last, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || last != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

LaunchArguments::Result LaunchArguments::parse(const std::vector<std::string>& arguments,
                                               const Environment& environment) {
    LaunchArguments parsed;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Rejects anything not starting with "--", and "--" by itself. A bare value such as "ipad"
        // lands here when it follows an option that took its value inline or takes none.
        if (argument.rfind("--", 0) != 0 || argument.size() == 2) {
            return failure("unexpected argument \"" + argument + "\"\n" + usage());
        }
        std::string name = argument;
        std::optional<std::string> inlineValue;
        // Splits at the first '=', so "--device=a=b" gives the value "a=b", and "--device=" gives
        // an empty value that is refused below.
        if (auto equals = argument.find('='); equals != std::string::npos) {
            name = argument.substr(0, equals);
            inlineValue = argument.substr(equals + 1);
        }

        if (name == "--headless") {
            if (inlineValue) {
                return failure("option --headless takes no value");
            }
            parsed.headless = true;
            continue;
        }

        // The seed is collected as text like any text option and parsed after the shared value
        // handling. Past this chain, exactly one of the two targets is set.
        std::optional<std::string> seedText;
        std::optional<std::string>* textTarget = nullptr;
        std::optional<Path>* pathTarget = nullptr;
        if (name == "--device") {
            textTarget = &parsed.device;
        } else if (name == "--device-profile") {
            pathTarget = &parsed.deviceProfile;
        } else if (name == "--container") {
            pathTarget = &parsed.container;
        } else if (name == "--script") {
            pathTarget = &parsed.script;
        } else if (name == "--screenshots") {
            pathTarget = &parsed.screenshots;
        } else if (name == "--photo-library") {
            pathTarget = &parsed.photoLibrary;
        } else if (name == "--random-seed") {
            textTarget = &seedText;
        } else {
            return failure("unknown option \"" + name + "\"\n" + usage());
        }

        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0) {
            // An option name in a value's place means the value was left out ("--device --headless").
            value = arguments[++i];
        }
        // An empty value counts as missing, whether it comes from "--x=", from an empty next
        // argument, or from no argument being left.
        if (value.empty()) {
            return failure("option " + name + " needs a value");
        }
        if (textTarget != nullptr) {
            *textTarget = value;
        } else {
            *pathTarget = Path(value);
        }
        // seedText is fresh on each pass, so this runs only when the current argument was
        // --random-seed, and a later repeat replaces the earlier seed.
        if (seedText) {
            parsed.randomSeed = wholeNumber(*seedText);
            if (!parsed.randomSeed) {
                return failure("option --random-seed needs a whole number from 0 to 4294967295, not \"" +
                               *seedText + "\"");
            }
        }
    }

    // The environment fills in what the command line left open; an empty variable counts as unset.
    auto fromEnvironment = [&](const char* variable) -> std::optional<std::string> {
        // With an empty Environment function, no variable is consulted.
        if (!environment) {
            return std::nullopt;
        }
        auto value = environment(variable);
        return value && !value->empty() ? value : std::nullopt;
    };
    // Only device and container have environment fallbacks.
    if (!parsed.device) {
        parsed.device = fromEnvironment("LUMARO_DEVICE");
    }
    if (!parsed.container) {
        if (auto dir = fromEnvironment("LUMARO_CONTAINER")) {
            parsed.container = Path(*dir);
        }
    }
    return { std::move(parsed), {} };
}

LaunchArguments::Result LaunchArguments::parse(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    // Starts at 1 to skip the program name in argv[0].
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return parse(arguments, [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe): read at launch
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    });
}

std::string LaunchArguments::usage() {
    return "options: --device NAME, --device-profile FILE, --container DIR, --headless, --script FILE, "
           "--screenshots DIR, --photo-library DIR, --random-seed N";
}

}  // namespace platform
