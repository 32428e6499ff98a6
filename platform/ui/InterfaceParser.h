#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/InterfaceError.h"
#include "platform/ui/InterfaceFile.h"

namespace platform {

// Reads the lines of an interface file into its tree: indentation (spaces) gives nesting, "#" at the
// start of a line or after a blank starts a comment, each line is an "owner ClassName" declaration,
// an element or scene line ("button frame=0,0,60,60 outlet=musicButton"), or a line of more
// properties for the element above it. Values are bare ("#ff0000", "0,0,60,60") or quoted with
// "\"", "\\", "\n" and "\t" escapes. A malformed line is an error naming the file and the line.
class InterfaceParser {
public:
    static InterfaceResult<InterfaceFile> parse(std::string_view text, const std::string& fileName);

    // One token of a line: a word, a key with its value ("key=value"), or a quoted text alone.
    struct Token {
        std::string key;  // the word itself when there is no value; empty for a quoted text alone
        bool hasValue { false };
        std::string value;
        bool quoted { false };
    };
    // Splits one line into tokens separated by blanks, stopping at a comment; `separator` stands
    // between a key and its value. On a malformed line answers false with `error` saying why.
    // Shared with the automation scripts (which write "text:\"Play\"").
    static bool tokenize(std::string_view line,
                         std::vector<Token>& tokens,
                         std::string& error,
                         char separator = '=');

    InterfaceParser() = delete;
};

}  // namespace platform
