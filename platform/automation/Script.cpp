/*
 * Reads automation script text into a Script's list of ScriptSteps. Each line is tokenized by the
 * interface parser with ':' between a token's key and value; the first token must be a bare word
 * naming the step, and readStep checks the rest against that step's form, filling in the kind,
 * target and values. Parsing stops at the first bad line and answers its number and message
 * without a script. Each step keeps its line number and its source text, without comment or
 * surrounding blanks, for failure messages.
 */
#include "platform/automation/Script.h"

#include <utility>

#include "platform/foundation/TextLines.h"
#include "platform/ui/InterfaceParser.h"
#include "platform/ui/InterfaceValues.h"

namespace platform {

namespace {

// The message for any tap whose single argument fits none of the five key forms.
constexpr const char* kTapUsage =
    "expected tap tag:N, tap text:\"...\", tap outlet:NAME, tap image:NAME or tap point:X,Y";

using Token = InterfaceParser::Token;
using Kind = ScriptStep::Kind;

// A file name for "snap": letters, digits, ".", "_" and "-", not starting with a dot, so that a
// script cannot write outside the screenshots folder.
bool isPlainName(const std::string& name) {
    // A leading dot is refused so that names such as ".." cannot be formed; with only these
    // characters allowed, a name holds no path separator.
    if (name.empty() || name.front() == '.') {
        return false;
    }
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The line up to a "#" that starts a comment: one after a blank (or at the start), outside quotes.
std::string_view withoutComment(std::string_view line) {
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // A backslash inside quotes skips the next character, so an escaped quote does not end the
        // quoted text.
        if (inQuotes && c == '\\') {
            ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && c == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
            return line.substr(0, i);
        }
    }
    return line;
}

std::string trimmed(std::string_view line) {
    // The line without its comment and surrounding blanks, as the tokens were read.
    std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        return {};
    }
    // Carriage returns count as blanks, so a line ending in "\r" gives the same source text.
    std::size_t end = line.find_last_not_of(" \t\r");
    return std::string(line.substr(start, end - start + 1));
}

// Reads the tokens after the step's word into `step`; an error message when they do not fit.
std::string readStep(const std::string& word, const std::vector<Token>& args, ScriptStep& step) {
    // Steps that take no arguments; the kind is set even when extra arguments make the step an
    // error.
    static const std::pair<std::string_view, Kind> bare[] = {
        { "shake", Kind::shake },           { "screenshot", Kind::screenshot }, { "record", Kind::record },
        { "background", Kind::background }, { "foreground", Kind::foreground }, { "idle", Kind::idle },
    };
    for (const auto& [name, kind] : bare) {
        if (word == name) {
            step.kind = kind;
            return args.empty() ? std::string() : "'" + word + "' takes nothing more";
        }
    }
    if (word == "tap") {
        step.kind = Kind::tap;
        // A tap takes exactly one key:value token, and the key chooses the target.
        if (args.size() != 1 || !args[0].hasValue) {
            return kTapUsage;
        }
        const auto& a = args[0];
        if (a.key == "tag") {
            auto tag = InterfaceValues::integer(a.value);
            if (!tag) {
                return "expected a whole number after tag:";
            }
            step.target = ScriptStep::Target::tag;
            step.tag = *tag;
        } else if (a.key == "text") {
            step.target = ScriptStep::Target::text;
            step.text = a.value;
        } else if (a.key == "outlet" && !a.value.empty()) {
            step.target = ScriptStep::Target::outlet;
            step.text = a.value;
        } else if (a.key == "image" && !a.value.empty()) {
            step.target = ScriptStep::Target::image;
            step.text = a.value;
        } else if (a.key == "point") {
            auto point = InterfaceValues::point(a.value);
            if (!point) {
                return "expected point:X,Y";
            }
            step.target = ScriptStep::Target::point;
            // A point target keeps its single point in `points`, where the runner reads the front
            // one.
            step.points = { *point };
        } else {
            return kTapUsage;
        }
        return {};
    }
    if (word == "type") {
        step.kind = Kind::type;
        // type takes one quoted token with no key, so both type text:"x" and an unquoted word are
        // refused.
        if (args.size() != 1 || !args[0].quoted || !args[0].key.empty()) {
            return "expected type \"text\"";
        }
        step.text = args[0].value;
        return {};
    }
    if (word == "drag") {
        step.kind = Kind::drag;
        for (const auto& a : args) {
            // Each drag argument must be a bare token that reads as a point; a key:value token
            // never does and is echoed back in the message as key:value.
            auto point = a.hasValue ? std::nullopt : InterfaceValues::point(a.key);
            if (!point) {
                return "expected points X,Y after drag, not '" +
                       (a.hasValue ? a.key + ":" + a.value : a.key) + "'";
            }
            step.points.push_back(*point);
        }
        return step.points.size() >= 2 ? std::string() : "a drag needs two points at least";
    }
    if (word == "wait" || word == "settle") {
        step.kind = word == "wait" ? Kind::wait : Kind::settle;
        // One bare numeric token; negative values are refused and zero is allowed.
        auto seconds =
            args.size() == 1 && !args[0].hasValue ? InterfaceValues::number(args[0].key) : std::nullopt;
        if (!seconds || *seconds < 0) {
            return "expected " + word + " SECONDS (0 or more)";
        }
        step.seconds = *seconds;
        return {};
    }
    if (word == "raise") {
        step.kind = Kind::raise;
        // raise needs an unquoted, non-empty name followed by a quoted reason with no key, as in
        // raise Boom "reason".
        if (args.size() != 2 || args[0].hasValue || args[0].quoted || args[0].key.empty() ||
            !args[1].quoted || !args[1].key.empty()) {
            return "expected raise NAME \"REASON\"";
        }
        step.text = args[0].key;
        step.reason = args[1].value;
        return {};
    }
    if (word == "snap") {
        step.kind = Kind::snap;
        // The name must be one bare token that passes isPlainName; the runner adds ".png" when it
        // is missing.
        if (args.size() != 1 || args[0].hasValue || !isPlainName(args[0].key)) {
            return "expected snap NAME (letters, digits, '.', '_' and '-')";
        }
        step.text = args[0].key;
        return {};
    }
    if (word == "expect" || word == "expect-not") {
        step.kind = word == "expect" ? Kind::expect : Kind::expectNot;
        // Both forms take only text:...; since only hasValue is checked, the value may be quoted
        // or not.
        if (args.size() != 1 || args[0].key != "text" || !args[0].hasValue) {
            return "expected " + word + " text:\"...\"";
        }
        step.text = args[0].value;
        return {};
    }
    return "unknown step '" + word + "'";
}

}  // namespace

Script::ParseResult Script::parse(std::string_view text, std::string fileName) {
    auto script = std::make_shared<Script>();
    script->m_fileName = std::move(fileName);
    TextLines lines(text);
    std::string_view line;
    while (lines.next(line)) {
        // The number of the line just read, used for error results and for the step alike.
        const int lineNumber = lines.number();

        std::vector<Token> tokens;
        std::string error;
        // tokenize answers false with its own message for a line it cannot split, and that message
        // is reported for this line.
        if (!InterfaceParser::tokenize(line, tokens, error, ':')) {
            return { nullptr, lineNumber, error };
        }
        // A line that yields no tokens adds no step.
        if (tokens.empty()) {
            continue;
        }
        // A first token in key:value form, such as tag:1, cannot name a step.
        if (tokens.front().hasValue) {
            return { nullptr, lineNumber, "a line starts with a step such as tap, type or expect" };
        }
        ScriptStep step;
        step.line = lineNumber;
        step.source = trimmed(withoutComment(line));
        std::vector<Token> args(tokens.begin() + 1, tokens.end());
        if (auto message = readStep(tokens.front().key, args, step); !message.empty()) {
            return { nullptr, lineNumber, message };
        }
        script->m_steps.push_back(std::move(step));
    }
    return { script, 0, {} };
}

}  // namespace platform
