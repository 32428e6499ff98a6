/*
 * Turns the text of an interface file into an InterfaceFile tree, one line at a time. parse
 * measures each line's leading spaces, hands the rest to tokenize, and keeps a stack of open
 * elements to find the parent of each line. Any open element indented as deep as the line, or
 * deeper, is closed first. A line whose first token has a value adds properties to the innermost
 * open element; a line that starts with a bare word opens a new element there, except "owner",
 * which is stored on the file. The first malformed line stops the parse with an error naming that
 * line.
 */
#include "platform/ui/InterfaceParser.h"

#include <utility>
#include <vector>

#include "platform/foundation/TextLines.h"

namespace platform {

namespace {

// '\r' counts as a blank, so a carriage return left at the end of a line ends the last token
// instead of joining it.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Reads a quoted text starting at `i` (on the opening quote); leaves `i` after the closing quote.
bool readQuoted(std::string_view line, std::size_t& i, std::string& out, std::string& error) {
    // Skips the opening quote; the text read is appended to `out` with escapes already resolved,
    // so "Play \"now\"" yields Play "now".
    ++i;
    while (i < line.size()) {
        char c = line[i];
        if (c == '"') {
            ++i;
            // A closing quote must be followed by a blank or the end of the line, so "a"b is an
            // error rather than two tokens, and so is a '#' right after the quote.
            if (i < line.size() && !isBlank(line[i])) {
                error = "expected a blank after the closing quote";
                return false;
            }
            return true;
        }
        // A backslash as the last character breaks out of the loop and is reported as an
        // unterminated string; any escape other than the four below is an error rather than being
        // kept literally.
        if (c == '\\') {
            if (i + 1 >= line.size()) {
                break;
            }
            char e = line[i + 1];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                default:
                    error = std::string("unknown escape '\\") + e + "'";
                    return false;
            }
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    error = "unterminated string";
    return false;
}

}  // namespace

// Each pass skips blanks and reads one token. A '#' where a token would start ends the line, but a
// '#' inside a word or a bare value is kept, which is why "color=#ff0000" works.
bool InterfaceParser::tokenize(std::string_view line,
                               std::vector<Token>& tokens,
                               std::string& error,
                               char separator) {
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        if (i >= line.size() || line[i] == '#') {
            break;
        }
        Token token;
        // A quoted text standing alone becomes a token with an empty key and hasValue set, which
        // parse later rejects as a property.
        if (line[i] == '"') {
            token.hasValue = true;
            token.quoted = true;
            if (!readQuoted(line, i, token.value, error)) {
                return false;
            }
            tokens.push_back(std::move(token));
            continue;
        }
        // The key stops at the first blank or separator, so in "a=b=c" the key is "a" and the
        // value is "b=c", because the value loop below stops only at a blank.
        while (i < line.size() && !isBlank(line[i]) && line[i] != separator) {
            if (line[i] == '"') {
                error = "unexpected quote in '" + token.key + "'";
                return false;
            }
            token.key += line[i++];
        }
        // "title=" followed by a blank or the end of the line still sets hasValue, with an empty
        // value.
        if (i < line.size() && line[i] == separator) {
            token.hasValue = true;
            ++i;
            if (i < line.size() && line[i] == '"') {
                token.quoted = true;
                if (!readQuoted(line, i, token.value, error)) {
                    return false;
                }
            } else {
                while (i < line.size() && !isBlank(line[i])) {
                    if (line[i] == '"') {
                        error = "unexpected quote in the value of '" + token.key + "'";
                        return false;
                    }
                    token.value += line[i++];
                }
            }
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

InterfaceResult<InterfaceFile> InterfaceParser::parse(std::string_view text, const std::string& fileName) {
    auto file = std::make_shared<InterfaceFile>();
    file->fileName = fileName;
    auto fail = [&](int line, std::string message) {
        return InterfaceResult<InterfaceFile>::failure({ fileName, line, std::move(message) });
    };

    // The open elements, outermost first, with their indentation. A node's children vector only
    // grows once every deeper node is closed, so the pointers stay valid while they are listed.
    struct Open {
        std::size_t indent;
        InterfaceNode* node;
    };
    std::vector<Open> open;

    TextLines lines(text);
    std::string_view line;
    while (lines.next(line)) {
        const int lineNumber = lines.number();

        std::size_t indent = 0;
        while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) {
            if (line[indent] == '\t') {
                // A tab's width is anyone's guess; nesting must not depend on it.
                std::size_t rest = indent;
                while (rest < line.size() && isBlank(line[rest])) {
                    ++rest;
                }
                // A tab followed only by blanks or a comment is allowed; the indent scan stops
                // there and the rest of the line tokenizes to nothing.
                if (rest < line.size() && line[rest] != '#') {
                    return fail(lineNumber, "tab in indentation (indent with spaces)");
                }
                break;
            }
            ++indent;
        }
        std::vector<Token> tokens;
        std::string error;
        if (!tokenize(line.substr(indent), tokens, error)) {
            return fail(lineNumber, error);
        }
        // Blank and comment-only lines are skipped before the stack is touched, so they never
        // close an element.
        if (tokens.empty()) {
            continue;
        }
        // With "view" at indent 0 and "label" at 4, a line at 4 closes label and becomes its
        // sibling, a line at 2 still becomes a child of view, and a line at 0 closes both.
        while (!open.empty() && open.back().indent >= indent) {
            open.pop_back();
        }

        const Token& first = tokens.front();
        // A property line must be indented more than the element it extends; at the same indent
        // that element is already closed, so the properties go to the enclosing element, or fail
        // at the top level.
        if (first.hasValue) {
            // A line of more properties for the element above it.
            if (open.empty()) {
                return fail(lineNumber, "property line outside an element");
            }
        } else if (first.key == "owner") {
            if (indent != 0) {
                return fail(lineNumber, "'owner' stands at the top level, not inside an element");
            }
            // Exactly one bare word must follow: "owner" alone, "owner A B" and "owner a=b" all
            // fail.
            if (tokens.size() != 2 || tokens[1].hasValue || tokens[1].key.empty()) {
                return fail(lineNumber, "expected 'owner ClassName'");
            }
            if (file->ownerClass) {
                return fail(lineNumber,
                            "a second owner (the first is on line " + std::to_string(file->ownerLine) + ")");
            }
            file->ownerClass = tokens[1].key;
            file->ownerLine = lineNumber;
            // Nothing is pushed for the owner line, and because it stands at indent 0 it has
            // already closed every open element.
            continue;
        }

        InterfaceNode* target = nullptr;
        std::size_t firstProperty = 0;
        if (first.hasValue) {
            target = open.back().node;
        } else {
            InterfaceNode node;
            node.word = first.key;
            node.line = lineNumber;
            // Any earlier sibling in this vector was closed by the pop loop above, so a
            // reallocation here moves no node that is still listed in `open`.
            auto& siblings = open.empty() ? file->topLevel : open.back().node->children;
            siblings.push_back(std::move(node));
            target = &siblings.back();
            open.push_back({ indent, target });
            // On an element line token 0 is the element's word, so its properties start at token
            // 1; on a property line every token is a property.
            firstProperty = 1;
        }
        for (std::size_t t = firstProperty; t < tokens.size(); ++t) {
            const Token& token = tokens[t];
            // A bare word after the first ("button big") or a lone quoted text fails here, and the
            // message shows the word or the text.
            if (!token.hasValue || token.key.empty()) {
                return fail(lineNumber,
                            "expected key=value, got '" + (token.hasValue ? token.value : token.key) + "'");
            }
            InterfaceProperty property;
            // Only the first dot splits: "image.selected=x" gives key "image" and qualifier
            // "selected", "a.b.c=x" gives qualifier "b.c", and ".x=1" fails below on its empty
            // key.
            auto dot = token.key.find('.');
            property.key = token.key.substr(0, dot);
            if (dot != std::string::npos) {
                property.qualifier = token.key.substr(dot + 1);
                if (property.qualifier.empty()) {
                    return fail(lineNumber, "empty qualifier in '" + token.key + "'");
                }
            }
            if (property.key.empty()) {
                return fail(lineNumber, "expected key=value, got '" + token.key + "=" + token.value + "'");
            }
            property.value = token.value;
            property.quoted = token.quoted;
            property.line = lineNumber;
            target->properties.push_back(std::move(property));
        }
    }
    // Text that is empty or holds only comments succeeds, with no owner and no top-level elements.
    return { file, std::nullopt };
}

}  // namespace platform
