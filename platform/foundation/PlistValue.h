/*
 * Defines Date and PlistValue, a variant over the eight property-list types whose alternative
 * order also gives its Type.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

using Data = std::vector<std::uint8_t>;

// A point in time as the platform's date type holds it: seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double secondsSince1970 { 0 };
    static Date now();
    bool operator==(const Date&) const = default;
};

// Declared ahead so that PlistArray and PlistDictionary can name it before it is complete.
class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::map<std::string, PlistValue>;

// A property-list value: bool, integer, real, string, data, date, array or dictionary.
// (A property list has no null.)
class PlistValue {
public:
    // Listed in the variant's alternative order: type() casts the variant index to this enum, so
    // both must change together.
    enum class Type { Boolean, Integer, Real, String, Data, Date, Array, Dictionary };

    // Default-constructed values are empty dictionaries.
    PlistValue() : m_value(PlistDictionary {}) {}
    PlistValue(bool value) : m_value(value) {}
    // An int goes to the 64-bit alternative; without this overload an int argument would be
    // ambiguous between the int64, double and bool constructors.
    PlistValue(int value) : m_value(static_cast<std::int64_t>(value)) {}
    PlistValue(std::int64_t value) : m_value(value) {}
    PlistValue(double value) : m_value(value) {}
    // Without this overload a string literal would pick the bool constructor, since
    // pointer-to-bool is a standard conversion and beats the conversion to std::string.
    PlistValue(const char* value) : m_value(std::string(value)) {}
    PlistValue(std::string value) : m_value(std::move(value)) {}
    PlistValue(Data value) : m_value(std::move(value)) {}
    PlistValue(Date value) : m_value(value) {}
    PlistValue(PlistArray value) : m_value(std::move(value)) {}
    PlistValue(PlistDictionary value) : m_value(std::move(value)) {}

    Type type() const { return static_cast<Type>(m_value.index()); }

    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Typed reads: a value of another type answers none.
    std::optional<bool> boolean() const { return get<bool>(); }
    std::optional<std::int64_t> integer() const { return get<std::int64_t>(); }
    std::optional<double> real() const { return get<double>(); }
    // Strings, data, arrays and dictionaries are read through pointers, null for another type, so
    // reading them copies nothing.
    const std::string* string() const { return std::get_if<std::string>(&m_value); }
    const Data* data() const { return std::get_if<Data>(&m_value); }
    std::optional<Date> date() const { return get<Date>(); }
    const PlistArray* array() const { return std::get_if<PlistArray>(&m_value); }
    const PlistDictionary* dictionary() const { return std::get_if<PlistDictionary>(&m_value); }
    // The non-const forms let a caller edit an array or dictionary in place.
    PlistArray* array() { return std::get_if<PlistArray>(&m_value); }
    PlistDictionary* dictionary() { return std::get_if<PlistDictionary>(&m_value); }

    // Equal only with the same type and value: Integer 1 differs from Real 1.0.
    bool operator==(const PlistValue& other) const { return m_value == other.m_value; }

private:
    // Copies the value out when the variant holds T.
    template <typename T>
    std::optional<T> get() const {
        if (const T* value = std::get_if<T>(&m_value)) {
            return *value;
        }
        return std::nullopt;
    }

    std::variant<bool, std::int64_t, double, std::string, Data, Date, PlistArray, PlistDictionary> m_value;
};

}  // namespace platform
