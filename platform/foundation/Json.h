#pragma once

#include <exception>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/FoundationError.h"
#include "platform/foundation/PlistValue.h"

namespace platform {

// JSON reading and writing, and JSON-coded values, on nlohmann::json. Nothing here throws: every
// failure is an error value.
//
// Reading is strict (RFC 8259): one value of any kind, nothing after it, no comments, strings in
// valid UTF-8. Writing refuses what JSON cannot carry faithfully: non-finite numbers (which the
// library would otherwise write as null) and strings that are not valid UTF-8.
//
// Coded values use nlohmann's own convention: a type is codable when `to_json(Json::Value&, const T&)`
// and `from_json(const Json::Value&, T&)` can be found for it (or it is one the library knows).
class Json {
public:
    using Value = nlohmann::json;

    static Outcome<Value> read(std::string_view text);
    static Outcome<Value> read(const Data& bytes);

    // Two-space indentation, one member per line.
    static Outcome<std::string> writePretty(const Value& value);
    // No blanks at all.
    static Outcome<std::string> writeCompact(const Value& value);
    // The same texts as bytes.
    static Outcome<Data> prettyData(const Value& value);
    static Outcome<Data> compactData(const Value& value);

    // Property-list values as JSON: booleans, integers, reals, strings, arrays and dictionaries map
    // one to one. Data and dates have no JSON form: converting one answers a JsonWriteFailed error.
    static Outcome<Value> fromPlist(const PlistValue& value);
    // JSON values as property-list values. JSON null has no property-list form: a null anywhere in
    // the value makes the conversion answer an InvalidJson error naming where it is (nothing is
    // dropped silently). Integers beyond the 64-bit signed range become reals.
    static Outcome<PlistValue> toPlist(const Value& value);

    // Encodes a value as compact JSON bytes; a value that cannot be encoded (its to_json fails, or
    // the result cannot be written) answers JsonEncodeFailed.
    template <typename T>
    static Outcome<Data> encode(const T& value) {
        Value json;
        try {
            json = value;
        } catch (const std::exception& error) {
            return FoundationError { FoundationError::Code::JsonEncodeFailed,
                                     std::string("Unable to encode the value: ") + error.what(), 0 };
        }
        auto bytes = compactData(json);
        if (!bytes) {
            return FoundationError { FoundationError::Code::JsonEncodeFailed, bytes.error().message, 0 };
        }
        return bytes;
    }

    // Decodes JSON bytes into a value; bytes that are not JSON, or JSON of another shape than the
    // type's from_json expects, answer JsonDecodeFailed.
    template <typename T>
    static Outcome<T> decode(const Data& bytes) {
        auto json = read(bytes);
        if (!json) {
            return FoundationError { FoundationError::Code::JsonDecodeFailed, json.error().message, 0 };
        }
        try {
            return json.value().template get<T>();
        } catch (const std::exception& error) {
            return FoundationError { FoundationError::Code::JsonDecodeFailed,
                                     std::string("Unable to decode the value: ") + error.what(), 0 };
        }
    }

    Json() = delete;
};

// Dates as coded values: a JSON number of seconds since 2001-01-01 00:00:00 UTC (the coded-value
// convention's default form for dates).
void to_json(Json::Value& json, const Date& date);
void from_json(const Json::Value& json, Date& date);

}  // namespace platform
