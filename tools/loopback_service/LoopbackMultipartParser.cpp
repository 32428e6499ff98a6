/*
 * Reads a multipart/form-data body one section at a time. boundary() takes the boundary from the
 * request's Content-Type value. parse() checks the opening boundary line, finds each following
 * delimiter (CRLF, two dashes, boundary) and hands the bytes in between to parsePart. parsePart
 * splits a section into header lines and content, and reads its Content-Disposition through
 * parseParameters, which the Content-Type value also uses. Reading stops at the first fault, with
 * a message built by where(); parts read before it stay in the Result, but ok() is false.
 */
#include "tools/loopback_service/LoopbackMultipartParser.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "tools/loopback_service/LoopbackHttpText.h"

namespace lumaro::testing {

namespace {

using http_text::isToken;
using http_text::isTokenCharacter;
using http_text::lowercased;
using http_text::trimmed;

// Parameters after a value's first item: `; name=value` with a token or quoted-string value.
// Answers the lowercase names and values, or an error.
bool parseParameters(std::string_view text,
                     std::vector<std::pair<std::string, std::string>>& parameters,
                     std::string& error) {
    // Each turn of the loop reads one "; name=value" item, so the text must start at a ';' or be
    // empty. Example: `; Name="a b"; filename=x.png` yields ("name", "a b") and ("filename",
    // "x.png"); names are lowercased, values are kept as written.
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        if (i == text.size()) {
            break;
        }
        if (text[i] != ';') {
            error = "expected ';' before a parameter at \"" + std::string(text.substr(i)) + "\"";
            return false;
        }
        ++i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        const std::size_t nameStart = i;
        while (i < text.size() && isTokenCharacter(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        // No space may come between the name and '=', so `name =x` is refused here as malformed.
        const std::string name = lowercased(text.substr(nameStart, i - nameStart));
        if (name.empty() || i == text.size() || text[i] != '=') {
            error = "malformed parameter at \"" + std::string(text.substr(nameStart)) + "\"";
            return false;
        }
        ++i;
        std::string value;
        // In a quoted value a backslash takes the next character as it is, so `"a\"b"` gives a"b.
        // An empty pair of quotes gives an empty value and is accepted, while an empty token value
        // is not.
        if (i < text.size() && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char c = text[i++];
                // A backslash as the very last character is kept as a plain character, and the
                // loop ends without a closing quote.
                if (c == '\\' && i < text.size()) {
                    value += text[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed) {
                error = "unterminated quoted value of parameter " + name;
                return false;
            }
        } else {
            const std::size_t valueStart = i;
            while (i < text.size() && isTokenCharacter(static_cast<unsigned char>(text[i]))) {
                ++i;
            }
            value = std::string(text.substr(valueStart, i - valueStart));
            if (value.empty()) {
                error = "parameter " + name + " has no value";
                return false;
            }
        }
        // Names are already lowercased, so a repeat in another case is also refused.
        for (const auto& [existing, ignored] : parameters) {
            if (existing == name) {
                error = "parameter " + name + " appears twice";
                return false;
            }
        }
        parameters.emplace_back(name, std::move(value));
    }
    return true;
}

// Letters, digits and the listed marks, space included; boundary() refuses a trailing space.
bool isBoundaryCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("'()+_,-./:=? ").find(c) != std::string_view::npos;
}

// Example: where(2, 57) gives "part 2 (byte 57)".
std::string where(std::size_t index, std::size_t offset) {
    return "part " + std::to_string(index) + " (byte " + std::to_string(offset) + ")";
}

// One section between two boundary lines, starting at `offset` in the body.
bool parsePart(std::string_view text,
               std::size_t offset,
               std::size_t index,
               FormPart& part,
               std::string& error) {
    // A section that begins with CRLF has no header lines. headerBlock stays empty, so the header
    // loop never runs, and the section then fails for lack of a Content-Disposition.
    std::string_view headerBlock;
    std::size_t contentStart = 0;
    if (text.substr(0, 2) == "\r\n") {
        contentStart = 2;
    } else {
        // Otherwise the first empty line ends the headers. The content is everything after it, up
        // to the delimiter the caller already cut off.
        const auto blank = text.find("\r\n\r\n");
        if (blank == std::string_view::npos) {
            error = where(index, offset) + ": no empty line ends the section's header lines";
            return false;
        }
        headerBlock = text.substr(0, blank);
        contentStart = blank + 4;
    }
    part.content = std::string(text.substr(contentStart));

    // The last line has no CRLF, because the blank-line search cut it off, so lineEnd falls back
    // to the block's end and the loop stops after that line.
    for (std::size_t lineStart = 0; !headerBlock.empty();) {
        auto lineEnd = headerBlock.find("\r\n", lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = headerBlock.size();
        }
        const std::string_view line = headerBlock.substr(lineStart, lineEnd - lineStart);
        // Error offsets count from the start of the whole body: the section's offset plus the
        // line's start within it.
        const std::size_t lineOffset = offset + lineStart;
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            error = where(index, lineOffset) + ": header line with a bare CR or LF";
            return false;
        }
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            error = where(index, lineOffset) + ": folded header line";
            return false;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            error = where(index, lineOffset) + ": header line without a colon: \"" + std::string(line) + "\"";
            return false;
        }
        const std::string_view name = line.substr(0, colon);
        if (!isToken(name)) {
            error = where(index, lineOffset) + ": malformed header name \"" + std::string(name) + "\"";
            return false;
        }
        // Names keep their case as sent and values lose surrounding spaces and tabs; the checks
        // below compare names lowercased.
        part.headers.emplace_back(std::string(name), std::string(trimmed(line.substr(colon + 1))));
        if (lineEnd == headerBlock.size()) {
            break;
        }
        lineStart = lineEnd + 2;
    }

    bool sawDisposition = false;
    bool sawType = false;
    // All header lines are collected first and then read. Content-Type may appear once.
    // Content-Disposition may repeat, as long as every line gives the same name and any filename
    // they give agrees.
    for (const auto& [name, value] : part.headers) {
        const std::string key = lowercased(name);
        if (key == "content-type") {
            if (sawType) {
                error = where(index, offset) + ": two Content-Type lines";
                return false;
            }
            sawType = true;
            part.contentType = value;
        } else if (key == "content-disposition") {
            const auto semicolon = value.find(';');
            // The disposition type is the text before the first ';', compared without case, so
            // "Form-Data; name=a" passes.
            const std::string type = lowercased(trimmed(std::string_view(value).substr(0, semicolon)));
            if (type != "form-data") {
                error = where(index, offset) + ": Content-Disposition is \"" + type + "\", not form-data";
                return false;
            }
            std::vector<std::pair<std::string, std::string>> parameters;
            std::string parameterError;
            if (semicolon != std::string::npos &&
                !parseParameters(std::string_view(value).substr(semicolon), parameters, parameterError)) {
                error = where(index, offset) + ": Content-Disposition: " + parameterError;
                return false;
            }
            std::optional<std::string> fieldName;
            for (const auto& [parameter, parameterValue] : parameters) {
                if (parameter == "name") {
                    fieldName = parameterValue;
                } else if (parameter == "filename") {
                    // A later Content-Disposition line may add a filename but may not change one
                    // already given.
                    if (part.filename && *part.filename != parameterValue) {
                        error = where(index, offset) + ": Content-Disposition lines name different files";
                        return false;
                    }
                    part.filename = parameterValue;
                }
            }
            if (!fieldName) {
                error = where(index, offset) + ": Content-Disposition without a name";
                return false;
            }
            if (sawDisposition && *fieldName != part.name) {
                error = where(index, offset) + ": Content-Disposition lines name different fields (\"" +
                        part.name + "\" and \"" + *fieldName + "\")";
                return false;
            }
            sawDisposition = true;
            part.name = *fieldName;
        }
    }
    if (!sawDisposition) {
        error = where(index, offset) + ": no Content-Disposition line";
        return false;
    }
    return true;
}

}  // namespace

// Example: `Multipart/Form-Data; boundary="x y"` gives x y, while `multipart/mixed; boundary=x` is
// refused for its type.
std::optional<std::string> LoopbackMultipartParser::boundary(std::string_view contentType,
                                                             std::string& error) {
    const auto semicolon = contentType.find(';');
    const std::string type = lowercased(trimmed(contentType.substr(0, semicolon)));
    if (type != "multipart/form-data") {
        error = "the Content-Type is \"" + type + "\", not multipart/form-data";
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> parameters;
    if (semicolon != std::string_view::npos &&
        !parseParameters(contentType.substr(semicolon), parameters, error)) {
        error = "Content-Type: " + error;
        return std::nullopt;
    }
    for (const auto& [name, value] : parameters) {
        if (name != "boundary") {
            continue;
        }
        // A boundary is 1 to 70 allowed characters and must not end in a space; a quoted empty
        // value reaches this check and fails here.
        if (value.empty() || value.size() > 70 || value.back() == ' ' ||
            !std::all_of(value.begin(), value.end(), isBoundaryCharacter)) {
            error = "the boundary \"" + value + "\" is not a valid boundary";
            return std::nullopt;
        }
        return value;
    }
    error = "the Content-Type has no boundary parameter";
    return std::nullopt;
}

LoopbackMultipartParser::Result LoopbackMultipartParser::parse(std::string_view body,
                                                               std::string_view boundary) {
    Result result;
    // Example with boundary "b": for "--b\r\nContent-Disposition: form-data;
    // name=x\r\n\r\nhi\r\n--b--\r\n", position becomes 5 and the delimiter "\r\n--b" is found at
    // 49. The section is then bytes 5 to 48, and after becomes 54. The "--" there, followed by a
    // final "\r\n", ends the body with one part.
    const std::string dashBoundary = "--" + std::string(boundary);
    const std::string delimiter = "\r\n" + dashBoundary;
    // No preamble is allowed: the first boundary line must start at byte 0.
    if (body.substr(0, dashBoundary.size() + 2) != dashBoundary + "\r\n") {
        result.error =
            "the body does not begin with the boundary line \"" + dashBoundary + "\" and CRLF (byte 0)";
        return result;
    }
    std::size_t position = dashBoundary.size() + 2;
    for (std::size_t index = 1;; ++index) {
        // The CRLF before a boundary belongs to the delimiter, so it never ends a section's
        // content.
        const auto end = body.find(delimiter, position);
        if (end == std::string_view::npos) {
            result.error = where(index, position) + ": no boundary line follows the section";
            return result;
        }
        FormPart part;
        if (!parsePart(body.substr(position, end - position), position, index, part, result.error)) {
            return result;
        }
        result.parts.push_back(std::move(part));
        std::size_t after = end + delimiter.size();
        // "--" right after the delimiter marks the closing boundary line. Only CRLF may follow it,
        // so an epilogue or a missing final CRLF is an error, though the parts already read stay
        // in the result.
        if (body.substr(after, 2) == "--") {
            after += 2;
            if (body.substr(after) != "\r\n") {
                // end + 2 skips the delimiter's CRLF and points at the boundary line's first dash.
                result.error = "the closing boundary line (byte " + std::to_string(end + 2) +
                               ") is not followed by CRLF and the end of the body";
            }
            return result;
        }
        // A plain boundary line must end right in CRLF, with no trailing spaces; position then
        // moves to the next section.
        if (body.substr(after, 2) != "\r\n") {
            result.error =
                "the boundary line at byte " + std::to_string(end + 2) + " is not followed by CRLF";
            return result;
        }
        position = after + 2;
    }
}

}  // namespace lumaro::testing
