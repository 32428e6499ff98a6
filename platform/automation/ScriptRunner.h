#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/automation/AutomationDriver.h"
#include "platform/automation/Script.h"

namespace platform {

// Plays a script (see Script) against the running application with an AutomationDriver, step by
// step, running the main run loop's due work after each. A tap on a view that is not found or gets no
// touch does nothing and is not a failure. The run stops at the first step that fails: an "expect"
// whose text no view shows, an "expect-not" whose text one shows, a "snap" that cannot be written.
class ScriptRunner {
public:
    // Exit statuses: every step ran; a step failed; the script could not be read.
    static constexpr int kSucceeded = 0;
    static constexpr int kStepFailed = 1;
    static constexpr int kUnreadable = 2;

    struct Outcome {
        int exitStatus { kSucceeded };
        // The line that failed (0: none, or the whole file).
        int line { 0 };
        // "<file>:<line>: <step>: <what went wrong>", empty on success.
        std::string message;
    };

    // `screenshots`: the folder that "snap" writes into (the current folder when none is given).
    explicit ScriptRunner(std::optional<std::filesystem::path> screenshots = std::nullopt)
        : m_screenshots(std::move(screenshots)) {}

    Outcome run(const Script& script);
    Outcome runFile(const std::filesystem::path& path);

    AutomationDriver& driver() { return m_driver; }

private:
    // Runs one step; a message when it failed.
    std::optional<std::string> runStep(const ScriptStep& step);

    std::optional<std::filesystem::path> m_screenshots;
    AutomationDriver m_driver;
};

// The program's "--script FILE [--screenshots DIR]": plays the script on the main run loop's virtual
// clock (switched on here), writes a failure to the platform log, and answers the exit status.
int runScript(const std::filesystem::path& script, const std::optional<std::filesystem::path>& screenshots);

}  // namespace platform
