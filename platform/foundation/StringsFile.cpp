/*
 * Reads a table of key-value strings from raw file bytes. decode() picks the encoding from a
 * byte-order mark (UTF-16 little or big endian, UTF-8 with or without one) and decodes to UTF-32,
 * rejecting malformed input. Parser then walks the characters, reading `key = value;` or `key;`
 * entries separated by spaces and C or C++ comments, and stores keys and values as UTF-8. Any
 * decoding or syntax failure gives an empty table rather than a partial one, and a later duplicate
 * key replaces the earlier value.
 */
#include "platform/foundation/StringsFile.h"

#include <optional>
#include <vector>

#include "platform/foundation/FileManager.h"

namespace platform {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<std::u32string> decodeUtf8(std::span<const std::uint8_t> bytes) {
    std::u32string out;
    // A character takes at least one byte, so reserving bytes.size() avoids any growth.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        // The lead byte's top bits give the sequence length, its payload bits and the smallest
        // value that length may encode: 0xE2 & 0xF0 is 0xE0, so length 3, starting bits 0x2,
        // minimum 0x800.
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
            minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the input fails the decode.
        if (bytes.size() - i < length) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const std::uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // For E2 82 AC: c starts at 0x2, becomes 0x2 << 6 | 0x02 = 0x82, then 0x82 << 6 | 0x2C
            // = 0x20AC.
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms fail here: C0 80 decodes to 0, below the two-byte minimum 0x80.
        if (c < minimum || c > 0x10FFFF || isSurrogate(c)) {
            return std::nullopt;
        }
        out.push_back(c);
        i += length;
    }
    return out;
}

std::optional<std::u32string> decodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
    // An odd byte count cannot be whole 16-bit units.
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u32string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](std::size_t index) -> char32_t {
        const std::uint8_t a = bytes[index * 2];
        const std::uint8_t b = bytes[index * 2 + 1];
        return bigEndian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
    };
    const std::size_t count = bytes.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t c = unit(i);
        // A high surrogate must be followed by a low one, and both are consumed: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (isHighSurrogate(c)) {
            if (i + 1 >= count || !isLowSurrogate(unit(i + 1))) {
                return std::nullopt;
            }
            out.push_back(0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (isLowSurrogate(c)) {
            return std::nullopt;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::u32string> decode(std::span<const std::uint8_t> bytes) {
    // The byte-order mark is stripped before decoding; with none, the bytes are read as UTF-8.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        return decodeUtf16(bytes.subspan(2), false);
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        return decodeUtf16(bytes.subspan(2), true);
    }
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        return decodeUtf8(bytes.subspan(3));
    }
    return decodeUtf8(bytes);
}

// The sequence length comes from the value's range, mirroring the limits decodeUtf8 checks.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isHexDigit(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
unsigned hexValue(char32_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c - 'A' + 10;
}

// Characters allowed in an unquoted key or value; anything else must be quoted.
bool isWordCharacter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

// U+FEFF counts as space, so a stray byte-order mark inside the text is skipped.
bool isSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x2028 ||
           c == 0x2029 || c == 0xFEFF;
}

// A recursive-descent reader over decoded characters; every method answers false on malformed input.
class Parser {
public:
    // Only a reference to the text is kept; the text must outlive the Parser.
    explicit Parser(const std::u32string& text) : m_text(text) {}

    bool parse(StringsTable& table) {
        while (true) {
            if (!skipSpaceAndComments()) {
                return false;
            }
            if (atEnd()) {
                return true;
            }
            std::string key;
            // A key must be followed by more input, either '=' or ';'.
            if (!readString(key) || !skipSpaceAndComments() || atEnd()) {
                return false;
            }
            std::string value;
            // `key;` with no value stores the key as its own value.
            if (peek() == ';') {
                value = key;
            } else {
                if (peek() != '=') {
                    return false;
                }
                ++m_pos;
                if (!skipSpaceAndComments() || !readString(value) || !skipSpaceAndComments() || atEnd() ||
                    peek() != ';') {
                    return false;
                }
            }
            ++m_pos;  // the ';'
            // insert_or_assign: a repeated key keeps the last value read.
            table.insert_or_assign(std::move(key), std::move(value));
        }
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char32_t peek() const { return m_text[m_pos]; }

    bool skipSpaceAndComments() {
        while (!atEnd()) {
            const char32_t c = peek();
            if (isSpace(c)) {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '*') {
                const std::size_t end = m_text.find(U"*/", m_pos + 2);
                if (end == std::u32string::npos) {
                    return false;
                }
                m_pos = end + 2;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
                // The newline itself is left for the isSpace branch on the next turn.
                while (!atEnd() && peek() != '\n' && peek() != '\r') {
                    ++m_pos;
                }
            } else {
                break;
            }
        }
        return true;
    }

    bool readString(std::string& out) {
        if (atEnd()) {
            return false;
        }
        // Either quote character opens a string that only the same character closes, so "it's"
        // needs no escape.
        if (peek() == '"' || peek() == '\'') {
            return readQuoted(out);
        }
        if (!isWordCharacter(peek())) {
            return false;
        }
        while (!atEnd() && isWordCharacter(peek())) {
            appendUtf8(out, peek());
            ++m_pos;
        }
        return true;
    }

    bool readQuoted(std::string& out) {
        const char32_t quote = peek();
        ++m_pos;
        // A high surrogate from a \U escape waits here for its low half.
        char32_t pendingHigh = 0;  // a high surrogate waiting for its low half; 0 when none
        // A high surrogate that is not followed by its low half becomes U+FFFD, whatever comes
        // next.
        auto flushPending = [&] {
            if (pendingHigh != 0) {
                appendUtf8(out, kReplacementCharacter);
                pendingHigh = 0;
            }
        };
        while (true) {
            if (atEnd()) {
                return false;
            }
            const char32_t c = peek();
            ++m_pos;
            if (c == quote) {
                flushPending();
                return true;
            }
            // A NUL character inside a quoted string fails the parse.
            if (c == 0) {
                return false;
            }
            if (c != '\\') {
                flushPending();
                appendUtf8(out, c);
                continue;
            }
            if (atEnd()) {
                return false;
            }
            const char32_t e = peek();
            ++m_pos;
            if (e == 'U' || e == 'u') {
                char32_t unit = 0;
                int digits = 0;
                // Up to four hex digits are read and fewer are accepted, so \U41 yields 'A'.
                while (digits < 4 && !atEnd() && isHexDigit(peek())) {
                    unit = (unit << 4) | hexValue(peek());
                    ++m_pos;
                    ++digits;
                }
                if (digits == 0) {
                    return false;
                }
                // \UD83D\UDE00 joins into 0x1F600; a low half without a high one becomes U+FFFD.
                if (isHighSurrogate(unit)) {
                    flushPending();
                    pendingHigh = unit;
                } else if (isLowSurrogate(unit)) {
                    if (pendingHigh != 0) {
                        appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                        pendingHigh = 0;
                    } else {
                        appendUtf8(out, kReplacementCharacter);
                    }
                } else {
                    flushPending();
                    // A zero value becomes U+FFFD, so no NUL reaches a key or value.
                    appendUtf8(out, unit == 0 ? kReplacementCharacter : unit);
                }
                continue;
            }
            // Any other escape also ends a pending high surrogate.
            flushPending();
            // One to three octal digits: \101 is 1·64 + 0·8 + 1 = 65, 'A'; the largest, \777, is
            // 511.
            if (e >= '0' && e <= '7') {
                char32_t value = e - '0';
                for (int k = 0; k < 2 && !atEnd() && peek() >= '0' && peek() <= '7'; ++k) {
                    value = (value << 3) | (peek() - '0');
                    ++m_pos;
                }
                appendUtf8(out, value == 0 ? kReplacementCharacter : value);
                continue;
            }
            switch (e) {
                case 'a':
                    out.push_back('\a');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'v':
                    out.push_back('\v');
                    break;
                default:
                    appendUtf8(out, e);
                    break;  // \" \' \\ and any other character stand for themselves
            }
        }
    }

    const std::u32string& m_text;
    std::size_t m_pos { 0 };
};

}  // namespace

// A decoding or syntax failure returns an empty table, which callers cannot tell from an empty
// file.
StringsTable StringsFile::parse(std::span<const std::uint8_t> bytes) {
    const auto text = decode(bytes);
    if (!text) {
        return {};
    }
    StringsTable table;
    Parser parser(*text);
    if (!parser.parse(table)) {
        return {};
    }
    return table;
}

// Views the characters as bytes without copying them.
StringsTable StringsFile::parse(std::string_view bytes) {
    return parse(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// A file that cannot be read also gives an empty table.
StringsTable StringsFile::load(const std::filesystem::path& path) {
    const auto bytes = FileManager::defaultManager().contents(path);
    if (!bytes.ok()) {
        return {};
    }
    return parse(bytes.value());
}

}  // namespace platform
