/*
 * Exercises the `Regex` wrapper through its three queries: a match of the whole text, the first
 * match, and a count of non-overlapping matches. It also covers failure to compile. Patterns work
 * on characters of UTF-8 text, while match offsets and lengths are reported in bytes.
 * `Regex::create` yields something falsy for a bad pattern, so each test asserts on it before
 * calling through.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/Regex.h"

using platform::Regex;

namespace {

// Strict form: checked with `matchesWhole`, so nothing may come before or after the address, and
// the ending must be two to 64 letters.
constexpr const char* kEmailPattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}";
// The details screen's looser form: a two-or-three letter ending anywhere in the text is enough.
constexpr const char* kDetailsEmailPattern = "[A-Z0-9a-z.+-_]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,3}";

}  // namespace

TEST(Regex, WholeMatchAndFirstMatchOfEmailPatterns) {
    struct Case {
        const char* text;
        // Expected `matchesWhole` result for the text against the strict pattern.
        bool wholeMatch;                        // with kEmailPattern
        // Expected text of the loose pattern's first match, or `nullopt` when it finds none.
        std::optional<std::string> firstLoose;  // first match of kDetailsEmailPattern
    };
    // Examples: "museum" gives "mus" because the loose ending stops at three letters and needs no
    // word boundary; "ä" is outside both classes, so the strict form fails while the loose match
    // starts after it, at "ne".
    const Case cases[] = {
        { "jane.doe+bugs@example.com", true, "jane.doe+bugs@example.com" },
        { "JANE@EXAMPLE.ORG", true, "JANE@EXAMPLE.ORG" },
        { "jane@example.museum", true, "jane@example.mus" },
        { "jane@example", false, std::nullopt },
        { "jane@example.c", false, std::nullopt },
        { "janeexample.com", false, std::nullopt },
        { "write to jane@example.com today", false, "jane@example.com" },
        { "jane@example.com ", false, "jane@example.com" },
        { "j\xC3\xA4ne@example.com", false, "ne@example.com" },
        { "", false, std::nullopt },
    };
    const auto email = Regex::create(kEmailPattern);
    const auto loose = Regex::create(kDetailsEmailPattern);
    ASSERT_TRUE(email);
    ASSERT_TRUE(loose);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(email->matchesWhole(c.text), c.wholeMatch);
        const auto match = loose->firstMatch(c.text);
        // The optional match is mapped to its text alone, so a missing match and an expected
        // `nullopt` compare equal.
        EXPECT_EQ(match ? std::optional<std::string>(match->text) : std::nullopt, c.firstLoose);
        // Every case has at most one address, so the count is one exactly when a first match
        // exists.
        EXPECT_EQ(loose->numberOfMatches(c.text), c.firstLoose ? 1U : 0U);
    }
}

TEST(Regex, WorksOnCharactersOfUtf8Text) {
    const auto oneCharacter = Regex::create(".");
    ASSERT_TRUE(oneCharacter);
    EXPECT_TRUE(oneCharacter->matchesWhole("\xC3\xA9"));          // é: two bytes, one character
    EXPECT_TRUE(oneCharacter->matchesWhole("\xF0\x9F\x98\x80"));  // one character outside the BMP
    EXPECT_FALSE(oneCharacter->matchesWhole("ab"));
    // Four characters, though "café" is five bytes: "." consumes the two-byte "é" as one.
    EXPECT_EQ(oneCharacter->numberOfMatches("caf\xC3\xA9"), 4U);

    const auto word = Regex::create("\\w+");
    const auto match = word->firstMatch(
        "  \xC3\xBC"
        "ber alles");
    ASSERT_TRUE(match);
    // Offset and length are in bytes: two spaces put "ü" at byte 2, and "ü" (two bytes) plus "ber"
    // make 5.
    EXPECT_EQ(match->offset, 2U);
    EXPECT_EQ(match->length, 5U);
    EXPECT_EQ(match->text,
              "\xC3\xBC"
              "ber");

    const auto bar = Regex::create("bar")->firstMatch("caf\xC3\xA9 bar");
    ASSERT_TRUE(bar);
    // "caf" (3) plus "é" (2) plus the space (1) put "bar" at byte 6.
    EXPECT_EQ(bar->offset, 6U);

    // The second argument turns on caseless matching, which must also fold the non-ASCII "ß" text;
    // without it the same pair fails.
    const auto caseless = Regex::create(
        "stra\xC3\x9F"
        "e",
        true);
    EXPECT_TRUE(
        caseless->matchesWhole("STRA\xC3\x9F"
                               "E"));
    EXPECT_FALSE(Regex::create("stra\xC3\x9F"
                               "e")
                     ->matchesWhole("STRA\xC3\x9F"
                                    "E"));
}

TEST(Regex, CountsNonOverlappingMatchesAndRefusesBadPatterns) {
    EXPECT_EQ(Regex::create("a")->numberOfMatches("banana"), 3U);
    // Non-overlapping: after "ana" at 1 the scan resumes at 4, so the second "ana" at 3 is not
    // counted.
    EXPECT_EQ(Regex::create("ana")->numberOfMatches("banana"), 1U);
    EXPECT_EQ(Regex::create("x*")->numberOfMatches("ab"), 3U);  // empty matches at 0, 1 and 2
    EXPECT_EQ(Regex::create("z")->numberOfMatches("banana"), 0U);

    for (const char* pattern : { "(", "[a-", "*", "a{2,1}", "\\" }) {
        SCOPED_TRACE(pattern);
        // Each of these is malformed, and `create` must refuse it rather than return a regex.
        EXPECT_FALSE(Regex::create(pattern));
    }
}
