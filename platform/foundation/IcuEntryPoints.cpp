// The Unicode libraries' functions that the platform calls (regular expressions, date formats), each
// loading its library on first use.
//
// A launch neither formats a date nor runs a regular expression before its first frame; loading the two
// libraries at start would cost it time and memory. The definitions below are hidden, like the media
// libraries' entry points (platform/media/LibavEntryPoints.cpp): they bind the platform's own calls only.
// The headers give each function a name with the library's version; the library is asked for that name.

#include <cstddef>
#include <cstdint>

#include "platform/foundation/DelayedLibrary.h"

#pragma GCC visibility push(hidden)
// The headers mark their functions as exported unless told otherwise; here they are hidden. Their C++
// classes are not used.
#define U_EXPORT __attribute__((visibility("hidden")))
#define U_SHOW_CPLUSPLUS_API 0
#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/uregex.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/uvernum.h>

namespace {

// Each library by the exact name (with its major version) that the build's headers describe: the common
// one (strings, text) and the internationalisation one (calendars, date formats, regular expressions).
platform::DelayedLibrary& common() {
    static platform::DelayedLibrary library("libicuuc.so." LUMARO_EXPANDED_TEXT(U_ICU_VERSION_MAJOR_NUM));
    return library;
}
platform::DelayedLibrary& international() {
    static platform::DelayedLibrary library("libicui18n.so." LUMARO_EXPANDED_TEXT(U_ICU_VERSION_MAJOR_NUM));
    return library;
}

}  // namespace

// One entry a function, as in a table.
// clang-format off
LUMARO_DELAYED_FUNCTION(common(), UChar*, u_strFromUTF8WithSub,
                        (UChar* dest, int32_t destCapacity, int32_t* pDestLength, const char* src,
                         int32_t srcLength, UChar32 subchar, int32_t* pNumSubstitutions, UErrorCode* pErrorCode),
                        (dest, destCapacity, pDestLength, src, srcLength, subchar, pNumSubstitutions, pErrorCode))
LUMARO_DELAYED_FUNCTION(common(), char*, u_strToUTF8WithSub,
                        (char* dest, int32_t destCapacity, int32_t* pDestLength, const UChar* src,
                         int32_t srcLength, UChar32 subchar, int32_t* pNumSubstitutions, UErrorCode* pErrorCode),
                        (dest, destCapacity, pDestLength, src, srcLength, subchar, pNumSubstitutions, pErrorCode))
LUMARO_DELAYED_FUNCTION(common(), UText*, utext_close, (UText* ut), (ut))
LUMARO_DELAYED_FUNCTION(common(), UText*, utext_openUTF8,
                        (UText* ut, const char* s, int64_t length, UErrorCode* status), (ut, s, length, status))

LUMARO_DELAYED_FUNCTION(international(), int32_t, ucal_getCanonicalTimeZoneID,
                        (const UChar* id, int32_t len, UChar* result, int32_t resultCapacity, UBool* isSystemID,
                         UErrorCode* status),
                        (id, len, result, resultCapacity, isSystemID, status))
LUMARO_DELAYED_FUNCTION(international(), int32_t, ucal_getDefaultTimeZone,
                        (UChar* result, int32_t resultCapacity, UErrorCode* ec), (result, resultCapacity, ec))
LUMARO_DELAYED_FUNCTION(international(), void, udat_close, (UDateFormat* format), (format))
LUMARO_DELAYED_FUNCTION(international(), int32_t, udat_format,
                        (const UDateFormat* format, UDate dateToFormat, UChar* result, int32_t resultLength,
                         UFieldPosition* position, UErrorCode* status),
                        (format, dateToFormat, result, resultLength, position, status))
LUMARO_DELAYED_FUNCTION(international(), UDateFormat*, udat_open,
                        (UDateFormatStyle timeStyle, UDateFormatStyle dateStyle, const char* locale,
                         const UChar* tzID, int32_t tzIDLength, const UChar* pattern, int32_t patternLength,
                         UErrorCode* status),
                        (timeStyle, dateStyle, locale, tzID, tzIDLength, pattern, patternLength, status))
LUMARO_DELAYED_FUNCTION(international(), UDate, udat_parse,
                        (const UDateFormat* format, const UChar* text, int32_t textLength, int32_t* parsePos,
                         UErrorCode* status),
                        (format, text, textLength, parsePos, status))
LUMARO_DELAYED_FUNCTION(international(), void, udat_setLenient, (UDateFormat* fmt, UBool isLenient),
                        (fmt, isLenient))
LUMARO_DELAYED_FUNCTION(international(), void, uregex_close, (URegularExpression* regexp), (regexp))
LUMARO_DELAYED_FUNCTION(international(), int64_t, uregex_end64,
                        (URegularExpression* regexp, int32_t groupNum, UErrorCode* status),
                        (regexp, groupNum, status))
LUMARO_DELAYED_FUNCTION(international(), UBool, uregex_findNext, (URegularExpression* regexp, UErrorCode* status),
                        (regexp, status))
LUMARO_DELAYED_FUNCTION(international(), UBool, uregex_matches64,
                        (URegularExpression* regexp, int64_t startIndex, UErrorCode* status),
                        (regexp, startIndex, status))
LUMARO_DELAYED_FUNCTION(international(), URegularExpression*, uregex_openUText,
                        (UText* pattern, uint32_t flags, UParseError* pe, UErrorCode* status),
                        (pattern, flags, pe, status))
LUMARO_DELAYED_FUNCTION(international(), void, uregex_setText,
                        (URegularExpression* regexp, const UChar* text, int32_t textLength, UErrorCode* status),
                        (regexp, text, textLength, status))
LUMARO_DELAYED_FUNCTION(international(), void, uregex_setUText,
                        (URegularExpression* regexp, UText* text, UErrorCode* status), (regexp, text, status))
LUMARO_DELAYED_FUNCTION(international(), int64_t, uregex_start64,
                        (URegularExpression* regexp, int32_t groupNum, UErrorCode* status),
                        (regexp, groupNum, status))
// clang-format on

#pragma GCC visibility pop
