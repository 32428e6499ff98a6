/*
 * Checks `StringsFile` on key–value tables: quoted and unquoted pairs, comments, escapes, and
 * UTF-8 or UTF-16 input with a byte-order mark. Any error anywhere gives an empty table, even when
 * good pairs come first. `load` reads a file from disk and returns an empty table when it cannot
 * read one. The `utf16` helper builds encoded input in either byte order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/foundation/StringsFile.h"

using platform::StringsFile;
using platform::StringsTable;

namespace {

// Writes the byte-order mark for the chosen order, then each 16-bit code unit high byte first for
// big-endian and low byte first otherwise; characters beyond the BMP arrive as two surrogate
// units.
std::vector<std::uint8_t> utf16(std::u16string_view text, bool bigEndian) {
    std::vector<std::uint8_t> bytes =
        bigEndian ? std::vector<std::uint8_t> { 0xFE, 0xFF } : std::vector<std::uint8_t> { 0xFF, 0xFE };
    for (char16_t unit : text) {
        const auto high = static_cast<std::uint8_t>(unit >> 8);
        const auto low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

}  // namespace

TEST(StringsFile, ParsesPairsCommentsAndEscapes) {
    struct Case {
        const char* name;
        std::string text;
        StringsTable expected;
    };
    // Worked escapes: `\U` takes up to four hex digits ("\U41" is "A"), and a surrogate pair in
    // two escapes joins into one UTF-8 character. A lone high surrogate becomes U+FFFD (EF BF BD).
    // Octal `\101` is 65, "A", and an unknown escape such as `\q` keeps just the letter.
    const std::vector<Case> cases = {
        { "empty file", "", {} },
        { "only comments", "/* nothing */ // here\n", {} },
        { "pairs with comments",
          "/* Alerts */\n\"Okay\" = \"D'accord\"; // button\n/* multi\n line */ \"Send\"=\"Envoyer\";",
          { { "Okay", "D'accord" }, { "Send", "Envoyer" } } },
        { "escapes", R"("a" = "say \"hi\"\\ \n\t\r end";)", { { "a", "say \"hi\"\\ \n\t\r end" } } },
        { "unicode escapes",
          R"("e" = "\U00e9t\U00E9"; "smile" = "\UD83D\UDE00"; "short" = "\U41";)",
          { { "e", "\xC3\xA9t\xC3\xA9" }, { "smile", "\xF0\x9F\x98\x80" }, { "short", "A" } } },
        { "lone surrogate escape",
          R"("x" = "a\UD83Db";)",
          { { "x",
              "a\xEF\xBF\xBD"
              "b" } } },
        { "octal escape and unknown escape", R"("o" = "\101\q";)", { { "o", "Aq" } } },
        { "utf-8 text",
          "\"Okay\" = \"\xE3\x81\xaf\xE3\x81\x84\";",
          { { "Okay", "\xE3\x81\xaf\xE3\x81\x84" } } },
        { "utf-8 with byte-order mark", "\xEF\xBB\xBF\"k\" = \"v\";", { { "k", "v" } } },
        { "later duplicate wins", "\"k\" = \"first\"; \"k\" = \"second\";", { { "k", "second" } } },
        { "comment markers inside strings", R"("/* k */" = "// v";)", { { "/* k */", "// v" } } },
        { "unquoted words",
          "Title = Hello_World.1; \"k\" = v-2;",
          { { "Title", "Hello_World.1" }, { "k", "v-2" } } },
        { "key alone maps to itself", "\"Cancel\";", { { "Cancel", "Cancel" } } },
        { "single quotes", "'k' = 'say \"hi\"';", { { "k", "say \"hi\"" } } },
        { "empty key and value", "\"\" = \"\";", { { "", "" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `StringsTable` compares by content, so each case states the whole expected table.
        EXPECT_EQ(StringsFile::parse(c.text), c.expected);
    }
}

TEST(StringsFile, MalformedFilesGiveAnEmptyTable) {
    // The NUL case is built with an explicit length of 12, so the embedded NUL stays in the text
    // instead of ending the literal; the last case is a UTF-16 mark followed by one stray byte.
    const std::vector<std::string> cases = {
        "\"k\" = \"v\"",                   // no semicolon
        "\"k\" = \"v\"; \"k2\" = \"v2\"",  // a good pair before a bad one
        "\"k\" \"v\";",                    // no equals sign
        "\"k\" = ;",                       // no value
        "\"k\" = \"unterminated;",         //
        "\"k\" = \"v\"; /* open comment",
        "= \"v\";",
        "\"k\" = \"v\";;",
        "\"k\" = \"v\\",              // escape at the end
        "\"k\" = \"\\U\";",           // \U without digits
        "\"k\" = \"\xC3\";",          // truncated UTF-8
        "\"k\" = \"\xC0\xAF\";",      // overlong UTF-8
        "\"k\" = \"\xED\xA0\x80\";",  // UTF-8 surrogate
        std::string("\"k\" = \"v\0w\";", 12),
        "{ \"k\" = \"v\"; }",
        "'k' = 'it''s';",  // two strings in a row
        "\xFF\xFE\x22",    // UTF-16 with an odd byte count
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        // Each of these is rejected as a whole.
        EXPECT_TRUE(StringsFile::parse(text).empty());
    }
}

TEST(StringsFile, ReadsUtf16InBothByteOrders) {
    // The emoji comes from the `u""` literal as a surrogate pair, which must decode into one
    // four-byte UTF-8 character.
    const std::u16string text =
        u"/* \u00c9 */\n\"Okay\" = \"D'accord \u00e9\U0001F600\";\n\"Send\" = \"\u9001\u4fe1\";\n";
    const StringsTable expected { { "Okay", "D'accord \xC3\xA9\xF0\x9F\x98\x80" },
                                  { "Send", "\xE9\x80\x81\xE4\xBF\xA1" } };
    EXPECT_EQ(StringsFile::parse(utf16(text, false)), expected);
    // Both byte orders must give the identical table.
    EXPECT_EQ(StringsFile::parse(utf16(text, true)), expected);

    // An unpaired surrogate in the file's own encoding is malformed.
    EXPECT_TRUE(StringsFile::parse(utf16(u"\"k\" = \"\xD83D\";", false)).empty());
}

TEST(StringsFile, LoadsFilesAndAnswersEmptyForMissingOnes) {
    // The process id in the name keeps runs in parallel from writing the same file.
    const auto path =
        std::filesystem::temp_directory_path() / ("strings-test-" + std::to_string(::getpid()) + ".strings");
    {
        const auto bytes = utf16(u"\"Okay\" = \"Bien\";", true);
        // Binary mode, so the UTF-16 bytes are written unchanged.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(StringsFile::load(path), (StringsTable { { "Okay", "Bien" } }));
    std::filesystem::remove(path);
    // Once the file is removed, loading gives an empty table rather than failing.
    EXPECT_TRUE(StringsFile::load(path).empty());
    // A directory cannot be read as a file, and also yields an empty table.
    EXPECT_TRUE(StringsFile::load(std::filesystem::temp_directory_path()).empty());
}
