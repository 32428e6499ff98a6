#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PlistValue.h"

namespace platform {

// Turns dates into texts and back with a fixed pattern of the Unicode date-pattern letters ("yyyy" the
// calendar year, "YYYY" the week-based year, "MM" the month, "dd" the day, "hh" the hour 1-12, "HH" the
// hour 0-23, "mm" minutes, "ss" seconds, "a" the AM/PM marker, text in single quotes taken literally),
// in a locale and a time zone. A new formatter takes the default locale and the system's time zone.
// Parsing is strict and must use the whole text. One formatter serves one thread at a time.
class DateFormatter {
public:
    DateFormatter();
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    // The locale that new formatters take: the device's current locale, "en_US" until set.
    static void setDefaultLocale(std::string identifier);
    static std::string defaultLocale();

    void setDateFormat(std::string pattern);
    const std::string& dateFormat() const { return m_pattern; }

    // A locale identifier such as "en_US", "fr_FR" or "de".
    void setLocaleIdentifier(std::string identifier);
    const std::string& localeIdentifier() const { return m_locale; }

    // A time-zone identifier such as "UTC", "Europe/Paris" or "GMT+02:00"; answers false (and keeps the
    // zone) when the identifier names no zone.
    bool setTimeZone(std::string_view identifier);
    // Back to the system's local zone.
    void resetTimeZone();
    // The zone in force, by identifier.
    std::string timeZoneIdentifier() const;

    // The empty text when the pattern cannot be used.
    std::string stringFromDate(Date date) const;
    // None when the text does not match the pattern as a whole.
    std::optional<Date> dateFromString(std::string_view text) const;

private:
    struct Engine;
    // The ICU formatter for the current settings, made again after a setting changed.
    Engine* engine() const;

    std::string m_pattern;
    std::string m_locale;
    std::optional<std::u16string> m_timeZone;  // none: the system's zone
    mutable std::unique_ptr<Engine> m_engine;
};

}  // namespace platform
