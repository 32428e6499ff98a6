#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/foundation/Json.h"

namespace quorvel {

// One of the framework's twenty interface languages, with its integer raw value (the form in which it
// crosses the public interface and is stored), its localization code and its English title. Equal
// and hashed by raw value.
class QuorvelLanguage {
public:
    enum Value : int {
        english = 0,
        hindi = 1,
        gujarati = 2,
        arabic = 3,
        chinese = 4,
        dutch = 5,
        french = 6,
        german = 7,
        greek = 8,
        indonesian = 9,
        italian = 10,
        japanese = 11,
        korean = 12,
        russian = 13,
        spanish = 14,
        turkish = 15,
        ukrainian = 16,
        marathi = 17,
        tamil = 18,
        telugu = 19,
    };
    static constexpr std::size_t count = 20;

    constexpr QuorvelLanguage(Value value) : m_value(value) {}  // NOLINT(google-explicit-constructor)

    // The language for 0 to 19; none for any other number.
    static std::optional<QuorvelLanguage> fromRawValue(std::int64_t rawValue);
    // The twenty languages in raw-value order.
    static const std::array<QuorvelLanguage, count>& allCases();

    int rawValue() const { return m_value; }
    Value value() const { return m_value; }
    // The localization code ("en", "zh-Hans", ...): the name of the language's string-table folder.
    std::string_view code() const;
    // The English name ("English", "Chinese", ...).
    std::string_view title() const;

    bool operator==(const QuorvelLanguage&) const = default;

private:
    Value m_value;
};

}  // namespace quorvel

// Coded form: the bare JSON number of the raw value. Decoding accepts only an integer from 0 to 19.
template <>
struct nlohmann::adl_serializer<quorvel::QuorvelLanguage> {
    static void to_json(nlohmann::json& json, const quorvel::QuorvelLanguage& language);
    static quorvel::QuorvelLanguage from_json(const nlohmann::json& json);
};

template <>
struct std::hash<quorvel::QuorvelLanguage> {
    std::size_t operator()(const quorvel::QuorvelLanguage& language) const noexcept {
        return std::hash<int>()(language.rawValue());
    }
};
