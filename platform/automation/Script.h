#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/ScriptStep.h"

namespace platform {

// An automation script: plain text, one step a line, "#" starts a comment (outside quotes), blank
// lines are skipped. The steps (points are screen points):
//
//     tap tag:100 | tap text:"Play" | tap outlet:musicButton | tap point:195,400
//     type "text"                    (into the first responder; "\n" is the return key)
//     drag 100,400 300,400 ...       (two points or more)
//     shake | screenshot | background | foreground | idle
//     wait 1.5                       (seconds of the run loop's clock)
//     snap menu                      (the screen as <screenshots folder>/menu.png)
//     expect text:"Win!" | expect-not text:"Win!"
struct ScriptParseResult;
class Script {
public:
    using ParseResult = ScriptParseResult;
    // Reads a script; `fileName` names it in messages.
    static ParseResult parse(std::string_view text, std::string fileName);

    const std::string& fileName() const { return m_fileName; }
    const std::vector<ScriptStep>& steps() const { return m_steps; }

private:
    std::string m_fileName;
    std::vector<ScriptStep> m_steps;
};

// A script, or the first line that could not be read ("<file>:<line>: <what is wrong>").
struct ScriptParseResult {
    std::shared_ptr<Script> script;
    int line { 0 };
    std::string message;
    explicit operator bool() const { return script != nullptr; }
};

}  // namespace platform
