/*
 * Tests Json's strict reader, its two writers, conversion between Json::Value and property-list
 * values, and encode/decode of types that have to_json/from_json. Each operation returns either a
 * value or a FoundationError, and the tests check that failures keep distinct codes. InvalidJson
 * covers unreadable text and JSON with no plist form. JsonWriteFailed covers values that cannot be
 * written or plist values with no JSON form. JsonEncodeFailed and JsonDecodeFailed cover coded
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/foundation/Json.h"

using platform::Data;
using platform::Date;
using platform::FoundationError;
using platform::Json;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using Code = FoundationError::Code;

namespace {

Data bytes(const std::string& text) {
    return Data(text.begin(), text.end());
}

std::string text(const Data& data) {
    return std::string(data.begin(), data.end());
}

// A value coded the way the layers above code theirs: nlohmann's to_json/from_json.
struct Record {
    std::string name;
    int level { 0 };
    double ratio { 0 };
    bool operator==(const Record&) const = default;
};

// Throws for the name "refuse", so a test can see an encoder's exception come back as
// JsonEncodeFailed.
void to_json(Json::Value& json, const Record& record) {
    if (record.name == "refuse") {
        throw std::runtime_error("refused");
    }
    json = Json::Value { { "name", record.name }, { "level", record.level }, { "ratio", record.ratio } };
}

// at() throws when a member is missing or the value is not an object, and decode reports that as
// JsonDecodeFailed.
void from_json(const Json::Value& json, Record& record) {
    json.at("name").get_to(record.name);
    json.at("level").get_to(record.level);
    json.at("ratio").get_to(record.ratio);
}

}  // namespace

TEST(Json, StrictReadingRefusesWhatIsNotJson) {
    // Each input breaks strict JSON: empty or blank text, trailing commas, trailing text,
    // comments, single quotes, unquoted keys, NaN, a leading zero, malformed strings and a cut-off
    // literal.
    const char* cases[] = {
        "",         "   ",    "{",   "{\"a\": 1,}", "[1, 2,]",  "[1, 2] trailing", "// comment\n1",
        "{'a': 1}", "{a: 1}", "NaN", "01",          "\"\xff\"", "\"unterminated",  "tru",
    };
    for (const char* input : cases) {
        auto read = Json::read(std::string_view(input));
        ASSERT_FALSE(read) << input;
        EXPECT_EQ(read.error().code, Code::InvalidJson) << input;
        // Every refusal carries a message as well as the code.
        EXPECT_FALSE(read.error().message.empty()) << input;
    }
}

TEST(Json, ReadsAnyValueAtTheTop) {
    EXPECT_EQ(Json::read(bytes("0")).value(), Json::Value(0));
    EXPECT_EQ(Json::read(bytes(" \"x\" ")).value(), Json::Value("x"));
    EXPECT_EQ(Json::read(bytes("[true, null]")).value(), Json::Value::parse("[true, null]"));
}

TEST(Json, DeepNestingIsAnErrorNotACrash) {
    // 100000 open brackets must come back as an error rather than bring the process down.
    std::string deep(100000, '[');
    auto read = Json::read(std::string_view(deep));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, Code::InvalidJson);
}

// Up to 512 containers may be open around any value or key; one more container is read only empty.
TEST(Json, NestingIsReadUpToItsLimitAndRefusedBeyond) {
    const auto nested = [](int containers, const std::string& inside) {
        return std::string(static_cast<std::size_t>(containers), '[') + inside +
               std::string(static_cast<std::size_t>(containers), ']');
    };
    const auto inObjects = [](int containers) {
        std::string text;
        for (int i = 0; i < containers; ++i) {
            text += "{\"k\":";
        }
        text += "1";
        return text + std::string(static_cast<std::size_t>(containers), '}');
    };
    struct Case {
        std::string text;
        bool read;
    };
    // 512 arrays around 1 are read, 513 are not. 513 empty arrays are read because the innermost
    // one holds no value, and 514 fail. Objects count the same way, each {"k": adding one level.
    const Case cases[] = {
        { nested(512, "1"), true },  { nested(513, "1"), false }, { nested(513, ""), true },
        { nested(514, ""), false },  { inObjects(512), true },    { inObjects(513), false },
        { nested(600, "1"), false },
    };
    for (const auto& c : cases) {
        auto read = Json::read(std::string_view(c.text));
        EXPECT_EQ(static_cast<bool>(read), c.read) << c.text.size();
        // Every refusal here comes from depth, so its message must be the nesting one.
        if (!c.read && !read) {
            EXPECT_EQ(read.error().message, "JSON nested too deeply");
        }
    }
}

TEST(Json, PrettyAndCompactWritingReadBackEqual) {
    auto value = Json::Value::parse(R"({"b": [1, 2.5, "\u00e9"], "a": {"n": null, "t": true}})");
    auto compact = Json::writeCompact(value);
    ASSERT_TRUE(compact);
    // Compact output sorts the keys ("a" before "b") and writes é unescaped.
    EXPECT_EQ(compact.value(), "{\"a\":{\"n\":null,\"t\":true},\"b\":[1,2.5,\"\u00e9\"]}");

    auto pretty = Json::prettyData(value);
    ASSERT_TRUE(pretty);
    // Pretty output indents two spaces per level.
    EXPECT_NE(text(pretty.value()).find("\n  \"a\": {\n    \"n\": null,"), std::string::npos)
        << text(pretty.value());
    // Reading the pretty text back gives the value it came from.
    EXPECT_EQ(Json::read(pretty.value()).value(), value);
}

TEST(Json, WritingRefusesNonFiniteNumbersAndInvalidUtf8) {
    // NaN, an infinity nested in an object and a malformed string are refused by both writers.
    const Json::Value cases[] = {
        Json::Value(std::nan("")),
        Json::Value { { "deep", { 1.0, std::numeric_limits<double>::infinity() } } },
        Json::Value("caf\xe9"),
    };
    for (const auto& value : cases) {
        auto compact = Json::writeCompact(value);
        ASSERT_FALSE(compact);
        EXPECT_EQ(compact.error().code, Code::JsonWriteFailed);
        EXPECT_FALSE(Json::prettyData(value));
    }
}

TEST(Json, PropertyListValuesConvertBothWays) {
    PlistValue value = PlistDictionary {
        { "application_id", 1234 },
        { "quorvel_type", "13" },
        { "enabled", true },
        { "ratio", 0.25 },
        { "nested", PlistArray { "x", PlistDictionary { { "deep", false } }, PlistArray {} } },
    };
    auto json = Json::fromPlist(value);
    ASSERT_TRUE(json) << json.error().message;
    EXPECT_EQ(json.value(), Json::Value::parse(R"({"application_id": 1234, "quorvel_type": "13",
        "enabled": true, "ratio": 0.25, "nested": ["x", {"deep": false}, []]})"));
    auto back = Json::toPlist(json.value());
    ASSERT_TRUE(back);
    // Converting back gives the same plist value, with integers, strings, booleans and nesting
    // intact.
    EXPECT_EQ(back.value(), value);
}

TEST(Json, DataAndDatesHaveNoJsonForm) {
    // Data and Date values have no JSON form, even nested inside an array.
    for (const PlistValue& value : { PlistValue(Data { 1, 2 }), PlistValue(PlistArray { Date { 0 } }) }) {
        auto json = Json::fromPlist(value);
        ASSERT_FALSE(json);
        EXPECT_EQ(json.error().code, Code::JsonWriteFailed);
    }
}

TEST(Json, NullHasNoPropertyListFormAndFailsTheConversion) {
    struct Case {
        const char* json;
        const char* where;
    };
    // The message names where the null sits as a JSON Pointer: "" for the top, "/a/1" for an array
    // index, and a "/" inside a key escaped as "~1".
    const Case cases[] = {
        { "null", "\"\"" },
        { R"({"a": [1, null]})", "\"/a/1\"" },
        { R"({"x/y": {"z": null}})", "\"/x~1y/z\"" },
    };
    for (const auto& c : cases) {
        auto converted = Json::toPlist(Json::read(std::string_view(c.json)).value());
        ASSERT_FALSE(converted) << c.json;
        EXPECT_EQ(converted.error().code, Code::InvalidJson);
        EXPECT_NE(converted.error().message.find(c.where), std::string::npos) << converted.error().message;
    }
}

TEST(Json, NumbersKeepTheirKind) {
    auto converted =
        Json::toPlist(Json::read(std::string_view("[-3, 3, 3.0, 18446744073709551615]")).value());
    ASSERT_TRUE(converted);
    // Integers stay integers and 3.0 stays a double. 18446744073709551615, the largest 64-bit
    // unsigned value, comes back as a double.
    const PlistArray& numbers = *converted.value().array();
    EXPECT_EQ(numbers[0], PlistValue(-3));
    EXPECT_EQ(numbers[1], PlistValue(3));
    EXPECT_EQ(numbers[2], PlistValue(3.0));
    EXPECT_EQ(numbers[3], PlistValue(18446744073709551615.0));
}

TEST(Json, CodedValuesRoundTrip) {
    Record record { "caf\u00e9", 7, 0.5 };
    auto encoded = Json::encode(record);
    ASSERT_TRUE(encoded) << encoded.error().message;
    auto decoded = Json::decode<Record>(encoded.value());
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded.value(), record);

    // A bare number at the top level encodes and decodes as well.
    auto zero = Json::encode(0);
    ASSERT_TRUE(zero);
    EXPECT_EQ(text(zero.value()), "0");
    EXPECT_EQ(Json::decode<int>(zero.value()).value(), 0);
}

TEST(Json, DatesAreCodedAsSecondsSince2001) {
    // Date holds seconds since 1970 and is coded relative to an epoch 978307200 seconds later, so
    // 978307210.5 encodes as 10.5 and -1 decodes to 978307199. A string is refused.
    auto encoded = Json::encode(Date { 978307200.0 + 10.5 });
    ASSERT_TRUE(encoded);
    EXPECT_EQ(text(encoded.value()), "10.5");
    EXPECT_EQ(Json::decode<Date>(bytes("-1")).value(), Date { 978307199.0 });
    EXPECT_FALSE(Json::decode<Date>(bytes("\"2001-01-01\"")));
}

TEST(Json, EncodeAndDecodeFailuresAreDistinct) {
    // An exception from to_json and a NaN that cannot be written both surface as JsonEncodeFailed.
    auto throwing = Json::encode(Record { "refuse", 0, 0 });
    ASSERT_FALSE(throwing);
    EXPECT_EQ(throwing.error().code, Code::JsonEncodeFailed);
    auto nonFinite = Json::encode(Record { "x", 0, std::nan("") });
    ASSERT_FALSE(nonFinite);
    EXPECT_EQ(nonFinite.error().code, Code::JsonEncodeFailed);

    struct Case {
        const char* name;
        Data bytes;
    };
    // Unreadable bytes, empty input, a mistyped member, a missing member and an array where an
    // object is expected all report JsonDecodeFailed, not InvalidJson.
    const Case cases[] = {
        { "not JSON", bytes("\x01\x02") },
        { "empty", {} },
        { "wrong shape", bytes(R"({"name": "x", "level": "seven", "ratio": 1})") },
        { "missing member", bytes(R"({"name": "x"})") },
        { "array at the top", bytes("[]") },
    };
    for (const auto& c : cases) {
        auto decoded = Json::decode<Record>(c.bytes);
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(decoded.error().code, Code::JsonDecodeFailed) << c.name;
    }
    // A quoted "0" is a string, not an int, so it does not decode as one.
    EXPECT_FALSE(Json::decode<int>(bytes("\"0\"")));
}
