/*
 * Formats and parses dates with ICU's C API. The pattern, locale and zone are kept as plain
 * members; engine() opens an ICU formatter from them on first use, and every setter drops it so
 * the next call rebuilds it. Texts pass between UTF-8 at the interface and ICU's UTF-16 through
 * two helpers that measure first and then convert. The default locale is process-wide under a
 * mutex and is read only when a formatter is built, so changing it leaves existing formatters
 * alone.
 */
#include "platform/foundation/DateFormatter.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex& defaultLocaleMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string& defaultLocaleStorage() {
    static std::string locale = "en_US";
    return locale;
}

std::optional<std::u16string> toUtf16(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // The first call has no buffer and only measures; ICU reports U_BUFFER_OVERFLOW_ERROR for a
    // non-empty text, which is expected here. Bad UTF-8 sequences become U+FFFD instead of
    // failing.
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return std::nullopt;
    }
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                         nullptr, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return out;
}

std::string toUtf8(const UChar* text, int32_t length) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t size = 0;
    // This is the same measure-then-convert pattern; a failure answers the empty text, which looks
    // the same as an empty result.
    u_strToUTF8WithSub(nullptr, 0, &size, text, length, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return {};
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), size, nullptr, text, length, 0xFFFD, nullptr, &status);
    return U_SUCCESS(status) ? out : std::string {};
}

}  // namespace

// The engine owns the ICU formatter, so udat_close runs whenever m_engine is reset or the
// formatter is destroyed.
struct DateFormatter::Engine {
    UDateFormat* format { nullptr };
    ~Engine() { udat_close(format); }
};

DateFormatter::DateFormatter() : m_locale(defaultLocale()) {}
// These are defined here, where Engine is complete, as std::unique_ptr needs for its destructor.
DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

void DateFormatter::setDefaultLocale(std::string identifier) {
    std::lock_guard lock(defaultLocaleMutex());
    defaultLocaleStorage() = std::move(identifier);
}

std::string DateFormatter::defaultLocale() {
    std::lock_guard lock(defaultLocaleMutex());
    return defaultLocaleStorage();
}

void DateFormatter::setDateFormat(std::string pattern) {
    m_pattern = std::move(pattern);
    m_engine.reset();
}

void DateFormatter::setLocaleIdentifier(std::string identifier) {
    m_locale = std::move(identifier);
    m_engine.reset();
}

bool DateFormatter::setTimeZone(std::string_view identifier) {
    const auto zone = toUtf16(identifier);
    if (!zone || zone->empty()) {
        return false;
    }
    // Known zones and custom "GMT+hh:mm" offsets have a canonical form; anything else is refused.
    UChar canonical[128];
    UBool isSystemZone = false;
    UErrorCode status = U_ZERO_ERROR;
    // The canonical form only proves that the zone is valid. The identifier is stored as given, so
    // timeZoneIdentifier answers "GMT+02:00" just as it was set.
    ucal_getCanonicalTimeZoneID(zone->data(), static_cast<int32_t>(zone->size()), canonical, 128,
                                &isSystemZone, &status);
    if (U_FAILURE(status)) {
        return false;
    }
    m_timeZone = zone;
    m_engine.reset();
    return true;
}

void DateFormatter::resetTimeZone() {
    m_timeZone.reset();
    m_engine.reset();
}

std::string DateFormatter::timeZoneIdentifier() const {
    if (m_timeZone) {
        return toUtf8(m_timeZone->data(), static_cast<int32_t>(m_timeZone->size()));
    }
    // With no zone set, ICU's default zone is asked for at this call; the engine uses that same
    // default.
    UChar zone[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucal_getDefaultTimeZone(zone, 128, &status);
    return U_SUCCESS(status) ? toUtf8(zone, length) : std::string {};
}

DateFormatter::Engine* DateFormatter::engine() const {
    if (m_engine) {
        return m_engine.get();
    }
    const auto pattern = toUtf16(m_pattern);
    if (!pattern) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    // With no zone set, a null zone and length -1 make ICU use its default time zone.
    UDateFormat* format =
        udat_open(UDAT_PATTERN, UDAT_PATTERN, m_locale.c_str(), m_timeZone ? m_timeZone->data() : nullptr,
                  m_timeZone ? static_cast<int32_t>(m_timeZone->size()) : -1, pattern->data(),
                  static_cast<int32_t>(pattern->size()), &status);
    if (U_FAILURE(status) || format == nullptr) {
        // Whatever was opened is closed, and m_engine stays empty, so the next call tries again.
        udat_close(format);
        return nullptr;
    }
    // Strict parsing refuses a day that the month does not have, instead of rolling it into the
    // next month.
    udat_setLenient(format, false);
    m_engine = std::make_unique<Engine>();
    m_engine->format = format;
    return m_engine.get();
}

std::string DateFormatter::stringFromDate(Date date) const {
    Engine* formatter = engine();
    if (formatter == nullptr) {
        return {};
    }
    // Date counts seconds and ICU counts milliseconds: 1.5 becomes 1500.
    const UDate milliseconds = date.secondsSince1970 * 1000.0;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(formatter->format, milliseconds, nullptr, 0, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return {};
    }
    // One extra unit leaves room for the terminator that ICU writes after the text.
    std::vector<UChar> text(static_cast<std::size_t>(length) + 1);
    status = U_ZERO_ERROR;
    udat_format(formatter->format, milliseconds, text.data(), length + 1, nullptr, &status);
    if (U_FAILURE(status)) {
        return {};
    }
    return toUtf8(text.data(), length);
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const {
    Engine* formatter = engine();
    const auto input = toUtf16(text);
    if (formatter == nullptr || !input) {
        return std::nullopt;
    }
    int32_t position = 0;
    UErrorCode status = U_ZERO_ERROR;
    const UDate milliseconds =
        udat_parse(formatter->format, input->data(), static_cast<int32_t>(input->size()), &position, &status);
    // The parse must stop at the end of the text: with "HH:mm", "12:30" is accepted, but "12:30x"
    // stops at 5 of 6 and is refused.
    if (U_FAILURE(status) || position != static_cast<int32_t>(input->size())) {
        return std::nullopt;
    }
    return Date { milliseconds / 1000.0 };
}

}  // namespace platform
