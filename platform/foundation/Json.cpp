/*
 * Reads and writes JSON text through nlohmann::json, and converts between JSON and property-list
 * values, turning every exception the library throws into a FoundationError outcome. Writing first
 * walks the value with checkWritable to refuse non-finite numbers and excess nesting, then
 * serializes it with the library's strict UTF-8 handler. The two conversions, fromPlistValue and
 * toPlistValue, recurse one depth level per array or object and stop past kMaxDepth. toPlistValue
 * also carries a JSON pointer, so its errors name the failing member. Dates are coded as seconds
 * counted from the 2001 reference.
 */
#include "platform/foundation/Json.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

using Code = FoundationError::Code;
using Value = Json::Value;

// Deeper nesting than this is refused, so that hostile input cannot exhaust the stack of the
// recursive walks below (and of the library's writer).
constexpr int kMaxDepth = 512;
// Seconds from 1970-01-01 to 2001-01-01, where coded dates count from.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

// Thrown from the parser callback in Json::read to abort parsing. It derives from std::exception,
// so the same catch that handles the library's parse errors turns it into an InvalidJson error.
struct TooDeep : std::exception {
    const char* what() const noexcept override { return "JSON nested too deeply"; }
};

// Failures while reading JSON or converting it to property lists share InvalidJson, while writing
// and fromPlist failures use JsonWriteFailed below.
FoundationError readError(const std::string& message) {
    return FoundationError { Code::InvalidJson, message, 0 };
}

FoundationError writeError(const std::string& message) {
    return FoundationError { Code::JsonWriteFailed, message, 0 };
}

// A JSON pointer (RFC 6901) to a member, used in error messages.
std::string childPointer(const std::string& parent, const std::string& key) {
    // Escapes each '~' as "~0" and each '/' as "~1" as they are met, so key "a/b~c" under "/x"
    // gives "/x/a~1b~0c". The root pointer is "", so a top-level key "k" gives "/k".
    std::string pointer = parent + "/";
    for (char c : key) {
        if (c == '~') {
            pointer += "~0";
        } else if (c == '/') {
            pointer += "~1";
        } else {
            pointer += c;
        }
    }
    return pointer;
}

// Answers the JSON pointer of the first non-finite number, if any ("" for the root).
Outcome<void> checkWritable(const Value& value, int depth, const std::string& pointer) {
    // The root is depth 0 and each array or object level adds one, so the 513th nested level is
    // refused.
    if (depth > kMaxDepth) {
        return writeError("JSON nested too deeply");
    }
    // Only floats are tested, because integer kinds are always finite.
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
        return writeError("A non-finite number has no JSON form (at \"" + pointer + "\")");
    }
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Array indices become pointer segments, so the third element of member "a" reports as
            // "/a/2". The first failure found is returned and the walk stops there.
            if (auto checked = checkWritable(value[i], depth + 1, pointer + "/" + std::to_string(i));
                !checked) {
                return checked;
            }
        }
    } else if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            if (auto checked = checkWritable(item, depth + 1, childPointer(pointer, key)); !checked) {
                return checked;
            }
        }
    }
    return {};
}

Outcome<std::string> dump(const Value& value, int indent) {
    // The check runs first because the library's dump would write a non-finite number as null
    // rather than fail.
    if (auto checked = checkWritable(value, 0, ""); !checked) {
        return checked.error();
    }
    try {
        // An indent of -1 gives the compact form and 2 the pretty one. With ensure_ascii false,
        // non-ASCII characters stay as UTF-8, and the strict handler throws on invalid UTF-8,
        // which the catch turns into JsonWriteFailed.
        return value.dump(indent, ' ', false, Value::error_handler_t::strict);
    } catch (const std::exception& error) {
        return writeError(error.what());
    }
}

Data bytesOf(const std::string& text) {
    return Data(text.begin(), text.end());
}

// Depth counts from 0 at the root, as in checkWritable.
Outcome<Value> fromPlistValue(const PlistValue& value, int depth) {
    if (depth > kMaxDepth) {
        return writeError("The value is nested too deeply for JSON");
    }
    switch (value.type()) {
        case PlistValue::Type::Boolean:
            return Value(*value.boolean());
        case PlistValue::Type::Integer:
            return Value(*value.integer());
        case PlistValue::Type::Real:
            // Because non-finite reals are refused here and integers are not floats, a converted
            // value never fails checkWritable's number test.
            if (!std::isfinite(*value.real())) {
                return writeError("A non-finite number has no JSON form");
            }
            return Value(*value.real());
        case PlistValue::Type::String:
            return Value(*value.string());
        case PlistValue::Type::Data:
            return writeError("Data has no JSON form");
        case PlistValue::Type::Date:
            return writeError("A date has no JSON form");
        case PlistValue::Type::Array: {
            Value array = Value::array();
            for (const auto& item : *value.array()) {
                auto converted = fromPlistValue(item, depth + 1);
                if (!converted) {
                    // The first failing element aborts the whole conversion, and nothing partial
                    // is returned.
                    return converted;
                }
                array.push_back(std::move(converted).value());
            }
            return array;
        }
        case PlistValue::Type::Dictionary: {
            Value object = Value::object();
            for (const auto& [key, item] : *value.dictionary()) {
                auto converted = fromPlistValue(item, depth + 1);
                if (!converted) {
                    return converted;
                }
                object[key] = std::move(converted).value();
            }
            return object;
        }
    }
    // Reached only for a type outside the enumerated cases, since every listed case returns.
    return writeError("Unknown property-list value");
}

Outcome<PlistValue> toPlistValue(const Value& value, int depth, const std::string& pointer) {
    if (depth > kMaxDepth) {
        return readError("JSON nested too deeply");
    }
    switch (value.type()) {
        case Value::value_t::null:
            // The pointer grows by one segment per level, so a null at the second element of
            // member "a" reports "/a/1".
            return readError("JSON null has no property-list form (at \"" + pointer + "\")");
        case Value::value_t::boolean:
            return PlistValue(value.get<bool>());
        case Value::value_t::number_integer:
            return PlistValue(value.get<std::int64_t>());
        case Value::value_t::number_unsigned: {
            auto number = value.get<std::uint64_t>();
            // Values above the signed 64-bit maximum become reals and can lose precision.
            // 18446744073709551615 exceeds 9223372036854775807, so it converts to the double
            // 18446744073709551616.
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return PlistValue(static_cast<std::int64_t>(number));
            }
            return PlistValue(static_cast<double>(number));
        }
        case Value::value_t::number_float:
            return PlistValue(value.get<double>());
        case Value::value_t::string:
            return PlistValue(value.get<std::string>());
        case Value::value_t::array: {
            PlistArray array;
            array.reserve(value.size());
            for (std::size_t i = 0; i < value.size(); ++i) {
                auto converted = toPlistValue(value[i], depth + 1, pointer + "/" + std::to_string(i));
                if (!converted) {
                    return converted;
                }
                array.push_back(std::move(converted).value());
            }
            return PlistValue(std::move(array));
        }
        case Value::value_t::object: {
            PlistDictionary dictionary;
            for (const auto& [key, item] : value.items()) {
                auto converted = toPlistValue(item, depth + 1, childPointer(pointer, key));
                if (!converted) {
                    return converted;
                }
                dictionary.emplace(key, std::move(converted).value());
            }
            return PlistValue(std::move(dictionary));
        }
        // Binary and discarded values fall through to the generic error below.
        case Value::value_t::binary:
        case Value::value_t::discarded:
            break;
    }
    return readError("The JSON value has no property-list form");
}

}  // namespace

Outcome<Json::Value> Json::read(std::string_view text) {
    // Refuses nesting beyond kMaxDepth while parsing, before anything recursive sees the value.
    Value::parser_callback_t limitDepth = [](int depth, Value::parse_event_t /*event*/, Value& /*parsed*/) {
        // The callback receives the parser's current nesting depth on each event. Throwing is what
        // aborts the parse; returning false would only discard the element.
        if (depth > kMaxDepth) {
            throw TooDeep();
        }
        return true;
    };
    try {
        // allow_exceptions is true, so syntax errors, including text after the value, throw and
        // are caught below. ignore_comments is false, so comments are errors.
        return Value::parse(text.begin(), text.end(), limitDepth, true, false);
    } catch (const std::exception& error) {
        return readError(error.what());
    }
}

Outcome<Json::Value> Json::read(const Data& bytes) {
    // The bytes are viewed as characters in place, and UTF-8 validity is left to the parser.
    return read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Outcome<std::string> Json::writePretty(const Value& value) {
    return dump(value, 2);
}

Outcome<std::string> Json::writeCompact(const Value& value) {
    // An indent of -1 selects the library's form with no blanks or line feeds.
    return dump(value, -1);
}

Outcome<Data> Json::prettyData(const Value& value) {
    auto text = writePretty(value);
    if (!text) {
        return text.error();
    }
    // Reached only on success, when the text is copied byte for byte into Data.
    return bytesOf(text.value());
}

Outcome<Data> Json::compactData(const Value& value) {
    auto text = writeCompact(value);
    if (!text) {
        return text.error();
    }
    return bytesOf(text.value());
}

Outcome<Json::Value> Json::fromPlist(const PlistValue& value) {
    return fromPlistValue(value, 0);
}

Outcome<PlistValue> Json::toPlist(const Value& value) {
    return toPlistValue(value, 0, "");
}

void to_json(Json::Value& json, const Date& date) {
    // Stored as an offset from 2001, so a secondsSince1970 of 978307260 codes as 60, and a date
    // before 2001 codes as a negative number.
    json = date.secondsSince1970 - kSecondsFrom1970To2001;
}

void from_json(const Json::Value& json, Date& date) {
    // Throws the library's type error for anything but a number; decode() turns it into an error value.
    date.secondsSince1970 = json.get<double>() + kSecondsFrom1970To2001;
}

}  // namespace platform
