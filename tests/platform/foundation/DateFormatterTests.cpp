/*
 * Tests DateFormatter on one fixed UTC instant. It checks formatting by pattern letters, the
 * effect of time zone and locale, the default locale taken by new formatters, and strict parsing
 * back to a Date. The formatter() helper sets pattern, locale and zone, and fails the test if the
 * zone is rejected, so every case starts from a known zone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/foundation/DateFormatter.h"

using platform::Date;
using platform::DateFormatter;

namespace {

// 2026-12-28 (a Monday in the week that holds 1 January 2027) at 15:04:05 UTC.
Date lateDecemberAfternoon() {
    using namespace std::chrono;
    // Built from chrono calendar types, then turned into whole seconds since the Unix epoch, which
    // Date is constructed from as a double.
    const sys_seconds at =
        sys_days { year { 2026 } / December / 28 } + hours { 15 } + minutes { 4 } + seconds { 5 };
    return Date { static_cast<double>(at.time_since_epoch().count()) };
}

DateFormatter formatter(const std::string& pattern,
                        const std::string& zone = "UTC",
                        const std::string& locale = "en_US") {
    DateFormatter result;
    result.setDateFormat(pattern);
    result.setLocaleIdentifier(locale);
    EXPECT_TRUE(result.setTimeZone(zone));
    return result;
}

}  // namespace

TEST(DateFormatter, FormatsByPatternLetters) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // yyyy is the calendar year and YYYY the week-based one, so they differ here. hh is the
    // zero-padded 12-hour hour and h the unpadded one, and quoted text is copied as written. An
    // empty pattern gives empty text.
    const Case cases[] = {
        { "yyyy-MM-dd", "2026-12-28" },
        { "YYYY-MM-dd", "2027-12-28" },  // week-based year
        { "HH:mm:ss", "15:04:05" },
        { "hh:mm:ss", "03:04:05" },
        { "h a", "3 PM" },
        { "YYYY-MM-dd hh:mm:ss", "2027-12-28 03:04:05" },
        { "'Week' w 'of' YYYY", "Week 1 of 2027" },
        { "EEEE d MMMM", "Monday 28 December" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatter(c.pattern).stringFromDate(lateDecemberAfternoon()), c.expected);
    }
}

TEST(DateFormatter, TimeZoneAndLocaleChangeTheText) {
    auto f = formatter("yyyy-MM-dd HH:mm");
    const Date date = lateDecemberAfternoon();
    EXPECT_EQ(f.stringFromDate(date), "2026-12-28 15:04");
    ASSERT_TRUE(f.setTimeZone("Asia/Tokyo"));
    // Nine hours ahead of UTC moves 15:04 past midnight into the next day. New York is five hours
    // behind in winter, giving 10:04.
    EXPECT_EQ(f.stringFromDate(date), "2026-12-29 00:04");
    ASSERT_TRUE(f.setTimeZone("America/New_York"));
    EXPECT_EQ(f.stringFromDate(date), "2026-12-28 10:04");
    ASSERT_TRUE(f.setTimeZone("GMT+02:00"));
    EXPECT_EQ(f.stringFromDate(date), "2026-12-28 17:04");

    // Rejected identifiers leave the previous zone in place, as the following check shows.
    EXPECT_FALSE(f.setTimeZone("Nowhere/Special"));
    EXPECT_FALSE(f.setTimeZone(""));
    EXPECT_EQ(f.timeZoneIdentifier(), "GMT+02:00");

    auto french = formatter("EEEE d MMMM", "UTC", "fr_FR");
    // The first literal ends after the hex escape, because a following 'c' would otherwise be read
    // as another hex digit of that escape.
    EXPECT_EQ(french.stringFromDate(date),
              "lundi 28 d\xC3\xA9"
              "cembre");
}

TEST(DateFormatter, NewFormattersTakeTheDefaultLocaleAndTheSystemZone) {
    EXPECT_EQ(DateFormatter::defaultLocale(), "en_US");
    EXPECT_EQ(DateFormatter().localeIdentifier(), "en_US");
    EXPECT_FALSE(DateFormatter().timeZoneIdentifier().empty());

    // setDefaultLocale affects formatters created afterwards, so it is set back to en_US at the
    // end for the tests that follow.
    DateFormatter::setDefaultLocale("de_DE");
    DateFormatter german;
    german.setDateFormat("EEEE");
    ASSERT_TRUE(german.setTimeZone("UTC"));
    EXPECT_EQ(german.localeIdentifier(), "de_DE");
    EXPECT_EQ(german.stringFromDate(lateDecemberAfternoon()), "Montag");
    DateFormatter::setDefaultLocale("en_US");
}

TEST(DateFormatter, ParsesWholeTextsStrictly) {
    auto f = formatter("yyyy-MM-dd HH:mm:ss");
    // Parsing uses the formatter's zone too, so Tokyo local time nine hours later reads back as
    // the same instant.
    EXPECT_EQ(f.dateFromString("2026-12-28 15:04:05"), lateDecemberAfternoon());
    ASSERT_TRUE(f.setTimeZone("Asia/Tokyo"));
    EXPECT_EQ(f.dateFromString("2026-12-29 00:04:05"), lateDecemberAfternoon());

    // Trailing text, text shorter than the pattern, an out-of-range month and day, words and an
    // empty string are all rejected.
    for (const char* text :
         { "2026-12-28 15:04:05 and more", "2026-12-28", "2026-13-45 15:04:05", "yesterday", "" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(f.dateFromString(text));
    }

    auto twelveHour = formatter("hh:mm a");
    const auto afternoon = twelveHour.dateFromString("03:04 PM");
    ASSERT_TRUE(afternoon);
    // PM adds twelve hours to 03 when parsing, so printing the result with HH gives 15.
    EXPECT_EQ(formatter("HH:mm").stringFromDate(*afternoon), "15:04");
}
