/*
 * Tests small process helpers. UUIDs must be upper-case version-four text, read back only from the
 * 36-character form, in either case. globallyUniqueString must combine a UUID, the process id and
 * a 16-digit hex tail. Resident memory must be a whole number of pages that grows as pages are
 * touched. describeDouble and describeFloat must print the shortest text that reads back as the
 * same value.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "platform/foundation/DoubleDescription.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/UUID.h"

using platform::ProcessInfo;

TEST(UUID, IsUpperCaseVersionFourTextAndDiffersEachTime) {
    // Upper-case hex only, with 4 leading the third group and one of 8, 9, A or B leading the
    // fourth.
    const auto format =
        platform::Regex::create("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    ASSERT_TRUE(format);
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string text = platform::uuidString();
        EXPECT_TRUE(format->matchesWhole(text)) << text;
        seen.insert(text);
    }
    // A hundred calls give a hundred distinct strings.
    EXPECT_EQ(seen.size(), 100U);
}

TEST(UUID, ReadsBackOnlyTheThirtySixCharacterForm) {
    const auto made = platform::UUID::random();
    EXPECT_EQ(platform::UUID::fromString(made.uuidString()), made);
    // Lower-case input is accepted, but the text written back is upper-case.
    EXPECT_EQ(platform::UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")->uuidString(),
              "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Rejected forms: empty, without hyphens, one digit short, one digit long, a wrong separator,
    // a non-hex digit, and a hyphen in the wrong place.
    for (const char* text :
         { "", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
           "E621E1F8-C36C-495A-93FC-0C247A3E6E5FA", "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",
           "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F-8C36C-495A-93FC-0C247A3E6E5F" }) {
        EXPECT_FALSE(platform::UUID::fromString(text)) << text;
    }
}

TEST(ProcessInfo, GloballyUniqueStringIsUniqueAndSafeAsAFileName) {
    const auto format =
        platform::Regex::create("[0-9A-F-]{36}-" + std::to_string(::getpid()) + "-[0-9A-F]{16}");
    const std::string first = ProcessInfo::globallyUniqueString();
    const std::string second = ProcessInfo::globallyUniqueString();
    EXPECT_TRUE(format->matchesWhole(first)) << first;
    EXPECT_NE(first, second);
}

TEST(ProcessInfo, ResidentMemoryFollowsTouchedPages) {
    const auto before = ProcessInfo::residentMemoryBytes();
    ASSERT_TRUE(before);
    EXPECT_GT(*before, 0U);
    // Resident size is counted in whole pages of the size sysconf reports.
    EXPECT_EQ(*before % static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)), 0U);

    // 64 MiB, allocated but not yet written, so it does not count as resident until it is touched.
    constexpr std::size_t kSize = std::size_t { 64 } * 1024 * 1024;
    auto block = std::make_unique<char[]>(kSize);
    // Writing one byte in every 4096 touches every page of the block.
    for (std::size_t i = 0; i < kSize; i += 4096) {
        block[i] = static_cast<char>(i);
    }
    const auto after = ProcessInfo::residentMemoryBytes();
    ASSERT_TRUE(after);
    // Only half the block, 32 MiB, has to show up in the second reading.
    EXPECT_GE(*after, *before + kSize / 2);
    EXPECT_EQ(block[4096], static_cast<char>(4096));
}

TEST(DoubleDescription, PrintsShortestRoundTripText) {
    struct Case {
        double value;
        const char* expected;
    };
    // Whole values keep a trailing ".0". The output switches to exponent form at 1e16, while 1e15
    // stays decimal. Beyond 2^53, whole values such as 9007199254740994 also take exponent form.
    // Exponents have at least two digits, as in "1e-05".
    const Case cases[] = {
        { 1.0, "1.0" },
        { 0.1, "0.1" },
        { 1e-05, "1e-05" },
        { 1e+16, "1e+16" },
        { 37.33233141, "37.33233141" },
        { 0.0001, "0.0001" },
        { 0.00012, "0.00012" },
        { 1.5e-07, "1.5e-07" },
        { 100.0, "100.0" },
        { -2.5, "-2.5" },
        { 0.0, "0.0" },
        { -0.0, "-0.0" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { 1e15, "1000000000000000.0" },
        { 9007199254740992.0, "9007199254740992.0" },  // 2^53: the last decimal one
        { 9007199254740994.0, "9.007199254740994e+15" },
        { 12345678901234567.0, "1.2345678901234568e+16" },
        { 1e100, "1e+100" },
        { 5e-324, "5e-324" },
        { std::numeric_limits<double>::max(), "1.7976931348623157e+308" },
        { -1e-300, "-1e-300" },
        { std::numeric_limits<double>::infinity(), "inf" },
        { -std::numeric_limits<double>::infinity(), "-inf" },
        { std::numeric_limits<double>::quiet_NaN(), "nan" },
        // A battery level of 0.15 scaled in single precision and widened.
        { static_cast<double>(0.15f * 100.0f), "15.000000953674316" },
        { static_cast<double>(-1.0f * 100.0f), "-100.0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // SCOPED_TRACE labels any failure with the expected text, since some values print alike in
        // the source.
        EXPECT_EQ(platform::describeDouble(c.value), c.expected);
    }
}

TEST(DoubleDescription, PrintsSinglePrecisionByItsOwnShortestDigits) {
    EXPECT_EQ(platform::describeFloat(152.0f), "152.0");
    EXPECT_EQ(platform::describeFloat(0.0f), "0.0");
    // Float digits are chosen for the float itself, so 0.1f prints "0.1" and not the longer digits
    // of its widened double.
    EXPECT_EQ(platform::describeFloat(0.1f), "0.1");
    EXPECT_EQ(platform::describeFloat(16777216.0f), "16777216.0");
    EXPECT_EQ(platform::describeFloat(1e8f), "1e+08");
}
