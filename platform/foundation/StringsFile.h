#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>

namespace platform {

// A string table: the key-value pairs of a ".strings" file, both sides in UTF-8.
using StringsTable = std::unordered_map<std::string, std::string>;

// Reads ".strings" files, the text form of a localization table:
//
//     /* A comment */
//     "Okay" = "D'accord";      // another comment
//     "Tab\tand \"quotes\"" = "\U00E9t\U00E9";
//
// Quoted keys and values with the escapes \" \' \\ \a \b \f \n \r \t \v, \Uxxxx (one to four hex digits;
// a UTF-16 surrogate pair written as two escapes makes one character) and \ooo (octal); unquoted words made
// of letters, digits and _$+/:.- also serve as keys or values; a key followed directly by ";" maps to itself.
// The file is UTF-8 (with or without a byte-order mark) or UTF-16 in either byte order with a byte-order
// mark. A later duplicate key replaces the earlier one. A file that breaks these rules anywhere gives an
// empty table: half a table would show a mix of languages.
class StringsFile {
public:
    static StringsTable parse(std::span<const std::uint8_t> bytes);
    static StringsTable parse(std::string_view bytes);
    // A missing or unreadable file gives an empty table.
    static StringsTable load(const std::filesystem::path& path);

    StringsFile() = delete;
};

}  // namespace platform
