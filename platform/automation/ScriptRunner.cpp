/*
 * Runs a parsed script's steps one by one against an AutomationDriver and turns the first failure
 * into an exit status and a message. runFile reads and parses the file, run executes the steps in
 * order, runStep maps each step kind to one driver call, and runScript switches the main run loop
 * to virtual time before running. Only expect, expect-not and a snap that cannot be saved fail a
 * step; a tap that finds nothing and a settle that runs out of time do not.
 */
#include "platform/automation/ScriptRunner.h"

#include <fstream>
#include <sstream>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

ScriptRunner::Outcome ScriptRunner::runFile(const std::filesystem::path& path) {
    // Binary mode hands the bytes to the parser unchanged, line endings included.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // An unreadable file and an unparseable one share kUnreadable; a parse error reads
        // file:line: message, with the file name stripped of its folders.
        return { kUnreadable, 0, path.string() + ": cannot be read" };
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = Script::parse(text.str(), path.filename().string());
    if (!parsed) {
        return { kUnreadable, parsed.line,
                 path.filename().string() + ":" + std::to_string(parsed.line) + ": " + parsed.message };
    }
    return run(*parsed.script);
}

ScriptRunner::Outcome ScriptRunner::run(const Script& script) {
    assertMainThread();
    // Due work is run before the first step and after each one, so every step starts from a
    // settled state and sees the effects of the steps before it.
    m_driver.runUntilIdle();
    for (const auto& step : script.steps()) {
        // The first failing step ends the run; its message names the file, the line and the step's
        // source, as in menu.txt:7: expect text:"Win!": no view on screen shows "Win!".
        if (auto failure = runStep(step)) {
            return { kStepFailed, step.line,
                     script.fileName() + ":" + std::to_string(step.line) + ": " + step.source + ": " +
                         *failure };
        }
        m_driver.runUntilIdle();
    }
    return {};
}

std::optional<std::string> ScriptRunner::runStep(const ScriptStep& step) {
    using Kind = ScriptStep::Kind;
    using Target = ScriptStep::Target;
    switch (step.kind) {
        case Kind::tap: {
            // A point tap goes straight to that screen point; every other target is first resolved
            // to a view.
            if (step.target == Target::point) {
                m_driver.tapAt(step.points.front());
                return std::nullopt;
            }
            std::shared_ptr<View> view;
            switch (step.target) {
                case Target::tag:
                    view = m_driver.findByTag(step.tag);
                    break;
                case Target::text:
                    view = m_driver.findByText(step.text);
                    break;
                case Target::outlet:
                    view = m_driver.findByOutlet(step.text);
                    break;
                case Target::image:
                    view = m_driver.findByImage(step.text);
                    break;
                case Target::point:
                    break;
            }
            m_driver.tap(view);  // nothing found, or nothing that takes the touch: not a failure
            return std::nullopt;
        }
        case Kind::type:
            m_driver.type(step.text);
            return std::nullopt;
        case Kind::drag:
            m_driver.drag(step.points);
            return std::nullopt;
        case Kind::shake:
            m_driver.shake();
            return std::nullopt;
        case Kind::screenshot:
            m_driver.takeUserScreenshot();
            return std::nullopt;
        case Kind::record:
            m_driver.openRecordingControl();
            return std::nullopt;
        case Kind::background:
            m_driver.enterBackground();
            return std::nullopt;
        case Kind::foreground:
            m_driver.enterForeground();
            return std::nullopt;
        case Kind::wait:
            m_driver.wait(step.seconds);
            return std::nullopt;
        case Kind::idle:
            m_driver.runUntilIdle();
            return std::nullopt;
        case Kind::settle:
            // Up to the limit, not a promise: work that is still busy then is logged, not a failure.
            if (!m_driver.settle(step.seconds)) {
                log::line("script: line " + std::to_string(step.line) +
                          ": requests or background work still under way after " + step.source);
            }
            return std::nullopt;
        case Kind::raise:
            m_driver.raise(step.text, step.reason);
            return std::nullopt;
        case Kind::snap: {
            std::string name = step.text;
            // snap menu saves menu.png while snap menu.png keeps its name; with no screenshots
            // folder set, the current working directory is used.
            if (!name.ends_with(".png")) {
                name += ".png";
            }
            auto folder = m_screenshots.value_or(std::filesystem::current_path());
            return m_driver.saveScreen(folder / name);
        }
        case Kind::expect:
            if (!m_driver.isTextShown(step.text)) {
                return "no view on screen shows " + quoted(step.text);
            }
            return std::nullopt;
        case Kind::expectNot:
            if (m_driver.isTextShown(step.text)) {
                return "a view on screen shows " + quoted(step.text);
            }
            return std::nullopt;
    }
    // Reached only when the kind holds a value outside the enumeration.
    return std::nullopt;
}

int runScript(const std::filesystem::path& script, const std::optional<std::filesystem::path>& screenshots) {
    // On virtual time, wait steps move the clock at once instead of sleeping; settle still runs in
    // real time.
    RunLoop::main().setVirtualTime(true);
    ScriptRunner runner(screenshots);
    auto outcome = runner.runFile(script);
    // Only a failure is logged; the status itself is what the caller gets back.
    if (outcome.exitStatus != ScriptRunner::kSucceeded) {
        log::line(outcome.message);
    }
    return outcome.exitStatus;
}

}  // namespace platform
