/*
 * Tests ObjectSavableError and the UserDefaultsCodable helpers that keep values as JSON data in
 * the fixture's cleared store. setCodable returns no error on success and unableToEncode when a
 * value cannot be encoded, and a failed write leaves the earlier data in place. codable<T> returns
 * either the value or an error. The error is noValue when the key holds no data, and
 * unableToDecode when the data does not decode to the requested type. Languages are stored as
 * their bare raw number, and dates as seconds counted from the 2001 reference moment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "bugreporter/service/ObjectSavableError.h"
#include "bugreporter/service/QuorvelLanguage.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/UserDefaultsCodable.h"
#include "tests/bugreporter/service/QuorvelTestFixture.h"

namespace {

using platform::Data;
using platform::PlistValue;
using quorvel::ObjectSavableError;
using quorvel::QuorvelLanguage;
using quorvel::QuorvelStorageKeys;
using quorvel::UserDefaultsCodable;

// Copies the characters into Data byte for byte, with no terminator.
Data bytes(std::string_view text) {
    return Data(text.begin(), text.end());
}

// Turns stored bytes back into text so the stored JSON can be compared as a string.
std::string text(const Data& data) {
    return std::string(data.begin(), data.end());
}

class UserDefaultsCodableTest : public quorvel_test::QuorvelTestFixture {};

// For each of the three errors, the raw value, errorDescription and localizedDescription all equal
// the message, and fromRawValue maps the message back. Matching is case-sensitive, and an empty
// text maps to no error.
TEST(ObjectSavableErrorTest, RawValuesAreTheMessages) {
    struct Case {
        ObjectSavableError error;
        const char* message;
    };
    const std::vector<Case> cases = {
        { ObjectSavableError::unableToEncode, "Unable to encode object into data" },
        { ObjectSavableError::noValue, "No data object found for the given key" },
        { ObjectSavableError::unableToDecode, "Unable to decode object into given type" },
    };
    // Putting the errors in a hash set both needs hashing and shows that the three values are
    // pairwise distinct.
    std::unordered_set<ObjectSavableError> distinct;
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.rawValue(), c.message);
        EXPECT_EQ(c.error.errorDescription(), c.message);
        EXPECT_EQ(c.error.localizedDescription(), c.message);
        EXPECT_EQ(ObjectSavableError::fromRawValue(c.message), c.error);
        distinct.insert(c.error);
    }
    EXPECT_EQ(distinct.size(), cases.size());
    EXPECT_FALSE(ObjectSavableError::fromRawValue("unable to encode object into data"));
    EXPECT_FALSE(ObjectSavableError::fromRawValue(""));
}

// setCodable returns an empty optional on success, hence EXPECT_FALSE. The stored JSON is just the
// raw number, for example "19" for telugu, with no wrapping object.
TEST_F(UserDefaultsCodableTest, LanguageIsStoredAsItsBareRawValue) {
    struct Case {
        QuorvelLanguage language;
        const char* json;
    };
    for (const auto& c : { Case { QuorvelLanguage::english, "0" }, Case { QuorvelLanguage::chinese, "4" },
                           Case { QuorvelLanguage::telugu, "19" } }) {
        EXPECT_FALSE(UserDefaultsCodable::setCodable(defaults(), c.language, QuorvelStorageKeys::language));
        auto stored = defaults().dataForKey(QuorvelStorageKeys::language);
        ASSERT_TRUE(stored);
        EXPECT_EQ(text(*stored), c.json);
    }
}

// Every case is written to the one key and read back, each write replacing the last.
TEST_F(UserDefaultsCodableTest, EveryLanguageRoundTrips) {
    for (auto language : QuorvelLanguage::allCases()) {
        ASSERT_FALSE(UserDefaultsCodable::setCodable(defaults(), language, QuorvelStorageKeys::language));
        auto read = UserDefaultsCodable::codable<QuorvelLanguage>(defaults(), QuorvelStorageKeys::language);
        ASSERT_TRUE(read) << language.code();
        EXPECT_EQ(read.value(), language);
    }
}

// A missing key or any non-data value gives noValue. Data that is empty, not JSON, the wrong JSON
// kind, a real, or a number outside the language range (20, -1 or a huge value) gives
// unableToDecode.
TEST_F(UserDefaultsCodableTest, ReadingFailsWithTheRightError) {
    struct Case {
        const char* name;
        std::optional<PlistValue> stored;
        const char* message;
    };
    const std::vector<Case> cases = {
        { "never written", std::nullopt, "No data object found for the given key" },
        { "a number, not data", PlistValue(4), "No data object found for the given key" },
        { "a string, not data", PlistValue("4"), "No data object found for the given key" },
        { "data that is not JSON", PlistValue(bytes("four")), "Unable to decode object into given type" },
        { "empty data", PlistValue(Data {}), "Unable to decode object into given type" },
        { "a JSON string", PlistValue(bytes("\"4\"")), "Unable to decode object into given type" },
        { "a JSON boolean", PlistValue(bytes("true")), "Unable to decode object into given type" },
        { "a real", PlistValue(bytes("4.5")), "Unable to decode object into given type" },
        { "20, past the last language", PlistValue(bytes("20")), "Unable to decode object into given type" },
        { "a negative number", PlistValue(bytes("-1")), "Unable to decode object into given type" },
        { "a huge number", PlistValue(bytes("18446744073709551615")),
          "Unable to decode object into given type" },
        { "JSON null", PlistValue(bytes("null")), "Unable to decode object into given type" },
        { "an object", PlistValue(bytes("{\"rawValue\": 4}")), "Unable to decode object into given type" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            defaults().set(QuorvelStorageKeys::language, *c.stored);
        } else {
            defaults().removeObject(QuorvelStorageKeys::language);
        }
        auto read = UserDefaultsCodable::codable<QuorvelLanguage>(defaults(), QuorvelStorageKeys::language);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().localizedDescription(), c.message);
    }
}

// 1.5 seconds after the reference moment is stored as the bare JSON text "1.5", and decoding it
// gives an equal Date.
TEST_F(UserDefaultsCodableTest, DateIsStoredAsSecondsSince2001) {
    platform::Date moment { 978307200.0 + 1.5 };  // 2001-01-01 00:00:01.5 UTC
    ASSERT_FALSE(UserDefaultsCodable::setCodable(defaults(), moment, QuorvelStorageKeys::recordingTime));
    EXPECT_EQ(text(*defaults().dataForKey(QuorvelStorageKeys::recordingTime)), "1.5");
    auto read = UserDefaultsCodable::codable<platform::Date>(defaults(), QuorvelStorageKeys::recordingTime);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), moment);
}

// "1.5" is stored first so that the final check can prove the failed write left the earlier data
// untouched.
TEST_F(UserDefaultsCodableTest, ValueThatCannotBeEncodedLeavesTheStoreUnchanged) {
    defaults().setData(QuorvelStorageKeys::recordingTime, bytes("1.5"));
    // JSON has no representation for NaN, so encoding this date must fail with unableToEncode.
    platform::Date notANumber { std::numeric_limits<double>::quiet_NaN() };
    auto error = UserDefaultsCodable::setCodable(defaults(), notANumber, QuorvelStorageKeys::recordingTime);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, ObjectSavableError::unableToEncode);
    EXPECT_EQ(error->localizedDescription(), "Unable to encode object into data");
    EXPECT_EQ(text(*defaults().dataForKey(QuorvelStorageKeys::recordingTime)), "1.5");
}

}  // namespace
