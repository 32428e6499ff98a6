/*
 * Tests PropertyList reading and writing in the XML and binary formats. Every value type
 * round-trips, and input written by other tools is read. Malformed bytes give InvalidPropertyList
 * errors, and values a format cannot hold are refused on writing. readFile reports missing,
 * unreadable and truncated files, and writeFile replaces a file whole with the given mode, leaving
 * the old one when a write fails. The helpers build raw bytes: plain text, hex, and a small binary
 * dictionary with a chosen key object.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TempDirectory.h"

using platform::Data;
using platform::Date;
using platform::FileManager;
using platform::FoundationError;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using platform::PropertyList;
using Format = PropertyList::Format;
using lumaro::testing::TempDirectory;

namespace {

Data bytes(const std::string& text) {
    return Data(text.begin(), text.end());
}

Data fromHex(const std::string& hex) {
    Data data;
    // Two hex digits per byte; a trailing odd digit is ignored, because the loop needs both
    // characters.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        data.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return data;
}

// {key: true} in the binary format, the key object given whole (marker and contents).
Data binaryDictionaryWithKey(const Data& key) {
    // The eight header bytes come first, so the dictionary object starts at offset 8.
    Data binary = bytes("bplist00");
    const Data dictionary = { 0xD1, 0x01, 0x02 };
    binary.insert(binary.end(), dictionary.begin(), dictionary.end());
    binary.insert(binary.end(), key.begin(), key.end());
    binary.push_back(0x09);
    // The dictionary object takes three bytes, so the key starts at 11. For the five-byte UTF-16
    // key used below, the value sits at 16 and the offset table at 17.
    const auto keyOffset = static_cast<std::uint8_t>(8 + dictionary.size());
    const auto valueOffset = static_cast<std::uint8_t>(keyOffset + key.size());
    const auto tableOffset = static_cast<std::uint8_t>(valueOffset + 1);
    // One-byte offsets for the dictionary, the key and the value, in that order.
    const Data table = { 8, keyOffset, valueOffset };
    binary.insert(binary.end(), table.begin(), table.end());
    // Laid out like the trailer spelled out in ReadsBinaryWrittenElsewhere: one-byte offsets and
    // references, three objects, top object 0, and the table at tableOffset.
    const Data trailer = { 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 3,
                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, tableOffset };
    binary.insert(binary.end(), trailer.begin(), trailer.end());
    return binary;
}

// One value of every type, nested, with the edge values of each.
PlistValue everyType() {
    // Every byte value from 0 to 255, so data encoding is tried on all of them.
    Data allBytes;
    for (int i = 0; i < 256; ++i) {
        allBytes.push_back(static_cast<std::uint8_t>(i));
    }
    // Built fresh on each call, so the round trips below compare against an equal value rather
    // than the same object.
    return PlistDictionary {
        { "true", true },
        { "false", false },
        { "zero", 0 },
        { "negative", -5 },
        { "smallest", std::numeric_limits<std::int64_t>::min() },
        { "largest", std::numeric_limits<std::int64_t>::max() },
        { "pi", 3.141592653589793 },
        { "tiny", 1e-300 },
        { "negativeReal", -2.5 },
        { "ascii", "plain" },
        { "unicode", "h\u00e9llo \u65e5\u672c \U0001F600" },
        { "markup", "<key>&amp;</key> \"quoted\" 'single'" },
        { "empty", "" },
        { "bytes", allBytes },
        { "noBytes", Data {} },
        { "date", Date { 1582979696.0 } },  // 2020-02-29T12:34:56Z
        { "before2001", Date { 946684800.0 } },
        { "list", PlistArray { 1, "two", PlistArray { 3.5, PlistDictionary { { "deep", true } } } } },
        { "emptyList", PlistArray {} },
        { "emptyDictionary", PlistDictionary {} },
        { "h\u00e9 key", "unicode key" },
    };
}

}  // namespace

TEST(PropertyList, EveryTypeRoundTripsInBothFormats) {
    for (Format format : { Format::Xml, Format::Binary }) {
        // read takes no format, so it must tell XML from binary by the bytes alone.
        auto written = PropertyList::write(everyType(), format);
        ASSERT_TRUE(written) << written.error().message;
        auto read = PropertyList::read(written.value());
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(read.value(), everyType()) << (format == Format::Xml ? "XML" : "binary");
    }
}

TEST(PropertyList, RootNeedNotBeADictionary) {
    for (const PlistValue& root : { PlistValue("alone"), PlistValue(PlistArray { 1, 2 }), PlistValue(42) }) {
        // Written in the default format and read back unchanged, whatever the root's type.
        auto read = PropertyList::read(PropertyList::write(root).value());
        ASSERT_TRUE(read);
        EXPECT_EQ(read.value(), root);
    }
}

TEST(PropertyList, BinaryKeepsFractionsOfSecondsAndXmlKeepsWholeSeconds) {
    PlistValue date = Date { 1582979696.25 };
    // Binary keeps the quarter second. XML reads back 1582979696.0, dropping the fraction.
    auto binary = PropertyList::read(PropertyList::write(date, Format::Binary).value());
    ASSERT_TRUE(binary);
    EXPECT_NEAR(binary.value().date()->secondsSince1970, 1582979696.25, 1e-6);

    auto xml = PropertyList::read(PropertyList::write(date, Format::Xml).value());
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml.value().date()->secondsSince1970, 1582979696.0);
}

TEST(PropertyList, BinaryDatesComeBackToTheMicrosecond) {
    // Whole-microsecond dates across a second after 2001, the second just before it, and one long before.
    struct Case {
        const char* name;
        double wholeSeconds;
    };
    const Case cases[] = {
        { "after 2001", 1582979696.0 },
        { "the second before 2001", 978307199.0 },
        { "before 2001", 946684800.0 },
    };
    for (const auto& c : cases) {
        PlistArray dates;
        // Steps of 997 microseconds give 1004 dates per case, from .000000 to .999991.
        for (int micro = 0; micro < 1000000; micro += 997) {
            dates.emplace_back(Date { c.wholeSeconds + micro / 1e6 });
        }
        auto read = PropertyList::read(PropertyList::write(dates, Format::Binary).value());
        ASSERT_TRUE(read) << c.name;
        const auto& back = *read.value().array();
        ASSERT_EQ(back.size(), dates.size()) << c.name;
        for (std::size_t i = 0; i < dates.size(); ++i) {
            // Compared after rounding to whole microseconds, so errors under half a microsecond
            // pass.
            EXPECT_EQ(std::llround(back[i].date()->secondsSince1970 * 1e6),
                      std::llround(dates[i].date()->secondsSince1970 * 1e6))
                << c.name << ", microsecond " << i * 997;
        }
    }
}

TEST(PropertyList, ReadsXmlWrittenElsewhere) {
    // Covers a date-like text that must stay a string, a base64 data block, and the character
    // references &#233; and &amp;.
    auto read = PropertyList::read(bytes(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>Score0</key>
    <array>
        <string>2020-02-29 12:34:56</string>
        <string>12</string>
    </array>
    <key>when</key>
    <date>2001-01-01T00:00:10Z</date>
    <key>count</key>
    <integer>-7</integer>
    <key>ratio</key>
    <real>0.5</real>
    <key>blob</key>
    <data>AAEC/w==</data>
    <key>yes</key>
    <true/>
    <key>name</key>
    <string>Caf&#233; &amp; co</string>
</dict>
</plist>
)"));
    ASSERT_TRUE(read) << read.error().message;
    PlistValue expected = PlistDictionary {
        { "Score0", PlistArray { "2020-02-29 12:34:56", "12" } },
        { "when", Date { 978307210.0 } },
        { "count", -7 },
        { "ratio", 0.5 },
        { "blob", Data { 0, 1, 2, 255 } },
        { "yes", true },
        { "name", "Caf\u00e9 & co" },
    };
    EXPECT_EQ(read.value(), expected);
}

TEST(PropertyList, ReadsBinaryWrittenElsewhere) {
    // {"a": true, "n": 42}: a dictionary, two keys, two values, offset table, trailer.
    Data binary = bytes("bplist00");
    Data objects = {
        0xD2, 0x01, 0x02, 0x03, 0x04,  // dictionary of two: keys 1 and 2, values 3 and 4
        0x51, 'a',                     // "a"
        0x51, 'n',                     // "n"
        0x09,                          // true
        0x10, 42,                      // integer 42
    };
    binary.insert(binary.end(), objects.begin(), objects.end());
    // Following the sizes above: the dictionary at 8 takes five bytes, "a" starts at 13 and "n" at
    // 15, each taking two, true is at 17, and 42 at 18. The table thus begins at 20.
    Data offsets = { 8, 13, 15, 17, 18 };
    binary.insert(binary.end(), offsets.begin(), offsets.end());
    Data trailer = { 0, 0, 0, 0, 0, 0, 1, 1,     // unused, offset size, reference size
                     0, 0, 0, 0, 0, 0, 0, 5,     // objects
                     0, 0, 0, 0, 0, 0, 0, 0,     // top object
                     0, 0, 0, 0, 0, 0, 0, 20 };  // offset table
    binary.insert(binary.end(), trailer.begin(), trailer.end());

    auto read = PropertyList::read(binary);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read.value(), PlistValue(PlistDictionary { { "a", true }, { "n", 42 } }));

    // A UTF-16 key has zero bytes without holding a NUL character.
    auto utf16 = PropertyList::read(binaryDictionaryWithKey({ 0x62, 0x00, 'k', 0x00, 0xE9 }));
    ASSERT_TRUE(utf16) << utf16.error().message;
    EXPECT_EQ(utf16.value(), PlistValue(PlistDictionary { { "k\u00e9", true } }));
}

TEST(PropertyList, MalformedBytesAnswerAnErrorValue) {
    Data xml = PropertyList::write(everyType(), Format::Xml).value();
    Data binary = PropertyList::write(everyType(), Format::Binary).value();
    struct Case {
        const char* name;
        Data bytes;
    };
    // Each case must fail with InvalidPropertyList and a non-empty message, whether the bytes are
    // cut short, unknown, or hold a NUL in a key.
    const Case cases[] = {
        { "empty", {} },
        { "garbage", bytes("not a property list") },
        { "XML cut in half", Data(xml.begin(), xml.begin() + static_cast<long>(xml.size() / 2)) },
        { "binary cut in half", Data(binary.begin(), binary.begin() + static_cast<long>(binary.size() / 2)) },
        { "binary header only", bytes("bplist00") },
        { "unknown element", bytes("<plist version=\"1.0\"><thing/></plist>") },
        { "unclosed dictionary", bytes("<plist version=\"1.0\"><dict><key>a</key><true/>") },
        { "binary key with a UTF-16 NUL",
          fromHex("62706c6973743030d101026200e900005178080b10000000000000010100000000"
                  "0000000300000000000000000000000000000012") },
        { "binary key with an ASCII NUL", binaryDictionaryWithKey({ 0x53, 'a', 0, 'b' }) },
        { "binary key that is only a NUL", binaryDictionaryWithKey({ 0x51, 0 }) },
    };
    for (const auto& c : cases) {
        auto read = PropertyList::read(c.bytes);
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error().code, FoundationError::Code::InvalidPropertyList) << c.name;
        EXPECT_FALSE(read.error().message.empty()) << c.name;
    }
}

TEST(PropertyList, ValuesTheFormatCannotHoldAreRefusedOnWriting) {
    struct Case {
        const char* name;
        PlistValue value;
    };
    const Case cases[] = {
        { "not a number", std::nan("") },
        { "infinity", PlistArray { std::numeric_limits<double>::infinity() } },
        { "date after 2069", Date { 978307200.0 + 3e9 } },
        { "date before 1932", Date { -1.5e9 } },
        { "NUL in a string", std::string("a\0b", 3) },
        { "NUL in a key", PlistDictionary { { std::string("k\0", 2), 1 } } },
        { "invalid UTF-8", "caf\xe9" },
        { "UTF-8 surrogate", "\xed\xa0\x80" },
    };
    for (const auto& c : cases) {
        for (Format format : { Format::Xml, Format::Binary }) {
            // Each value is refused in both formats, with PropertyListWriteFailed.
            auto written = PropertyList::write(c.value, format);
            ASSERT_FALSE(written) << c.name;
            EXPECT_EQ(written.error().code, FoundationError::Code::PropertyListWriteFailed) << c.name;
        }
    }
}

TEST(PropertyList, ReadFileReportsMissingUnreadableAndHalfFiles) {
    TempDirectory folder;
    // A missing file gives FileNotFound, a directory gives FileReadFailed, and a truncated file
    // gives InvalidPropertyList with the file name in its message.
    auto missing = PropertyList::readFile(folder / "missing.plist");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, FoundationError::Code::FileNotFound);

    auto directory = PropertyList::readFile(folder.path());
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().code, FoundationError::Code::FileReadFailed);

    Data xml = PropertyList::write(everyType()).value();
    ASSERT_TRUE(FileManager::defaultManager().createFile(
        folder / "half.plist", Data(xml.begin(), xml.begin() + static_cast<long>(xml.size() / 2))));
    auto half = PropertyList::readFile(folder / "half.plist");
    ASSERT_FALSE(half);
    EXPECT_EQ(half.error().code, FoundationError::Code::InvalidPropertyList);
    EXPECT_NE(half.error().message.find("half.plist"), std::string::npos);
}

TEST(PropertyList, WriteFileReplacesAtomicallyWithTheGivenMode) {
    TempDirectory folder;
    auto path = folder / "HighScores.plist";
    ASSERT_TRUE(PropertyList::writeFile(PlistDictionary { { "Score0", "old" } }, path));
    // Overwrites the first file, also setting mode 0600 on the replacement.
    ASSERT_TRUE(PropertyList::writeFile(everyType(), path, 0600));

    auto read = PropertyList::readFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), everyType());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps the permission and special bits and drops the file-type bits of st_mode.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(FileManager::defaultManager().contentsOfDirectory(folder.path()).value(),
              std::vector<std::string>({ "HighScores.plist" }));
}

TEST(PropertyList, FailedWritesLeaveTheOldFile) {
    TempDirectory folder;
    auto path = folder / "kept.plist";
    ASSERT_TRUE(PropertyList::writeFile(PlistDictionary { { "kept", true } }, path));

    // NaN is refused before anything is written, and a path under a missing folder gives
    // FileNotFound. After both failures, the old contents remain and no temporary file is left
    // beside them.
    auto unwritable = PropertyList::writeFile(PlistDictionary { { "bad", std::nan("") } }, path);
    ASSERT_FALSE(unwritable);
    auto noFolder = PropertyList::writeFile(PlistDictionary {}, folder / "missing" / "x.plist");
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().code, FoundationError::Code::FileNotFound);

    EXPECT_EQ(PropertyList::readFile(path).value(), PlistValue(PlistDictionary { { "kept", true } }));
    EXPECT_EQ(FileManager::defaultManager().contentsOfDirectory(folder.path()).value(),
              std::vector<std::string>({ "kept.plist" }));
}
