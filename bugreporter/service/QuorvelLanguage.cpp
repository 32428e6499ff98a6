/*
 * Backs QuorvelLanguage with one table of codes and titles indexed by raw value, so code() and
 * title() are lookups by position and the table order must match the enum. fromRawValue
 * range-checks integers, allCases builds every value once at compile time from an index sequence,
 * and the JSON serializer writes the bare raw value and reads it back through the same range
 * check.
 */
#include "bugreporter/service/QuorvelLanguage.h"

#include <utility>

namespace quorvel {

namespace {

struct Entry {
    std::string_view code;
    std::string_view title;
};

// Entry i belongs to raw value i, so moving a row reassigns codes: swapping the first two rows
// would make english report "hi".
constexpr std::array<Entry, QuorvelLanguage::count> kEntries = { {
    { "en", "English" },      { "hi", "Hindi" },      { "gu", "Gujarati" }, { "ar", "Arabic" },
    { "zh-Hans", "Chinese" }, { "nl", "Dutch" },      { "fr", "French" },   { "de", "German" },
    { "el", "Greek" },        { "id", "Indonesian" }, { "it", "Italian" },  { "ja", "Japanese" },
    { "ko", "Korean" },       { "ru", "Russian" },    { "es", "Spanish" },  { "tr", "Turkish" },
    { "uk", "Ukrainian" },    { "mr", "Marathi" },    { "ta", "Tamil" },    { "te", "Telugu" },
} };

// Expands 0 to count - 1 into one QuorvelLanguage per index, so allCases lists all twenty in
// raw-value order.
template <std::size_t... I>
constexpr std::array<QuorvelLanguage, QuorvelLanguage::count> makeAllCases(std::index_sequence<I...>) {
    return { QuorvelLanguage(static_cast<QuorvelLanguage::Value>(I))... };
}

}  // namespace

std::optional<QuorvelLanguage> QuorvelLanguage::fromRawValue(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue >= static_cast<std::int64_t>(count)) {
        return std::nullopt;
    }
    return QuorvelLanguage(static_cast<Value>(rawValue));
}

const std::array<QuorvelLanguage, QuorvelLanguage::count>& QuorvelLanguage::allCases() {
    static constexpr auto cases = makeAllCases(std::make_index_sequence<count> {});
    return cases;
}

std::string_view QuorvelLanguage::code() const {
    return kEntries.at(static_cast<std::size_t>(m_value)).code;
}

std::string_view QuorvelLanguage::title() const {
    return kEntries.at(static_cast<std::size_t>(m_value)).title;
}

}  // namespace quorvel

void nlohmann::adl_serializer<quorvel::QuorvelLanguage>::to_json(nlohmann::json& json,
                                                                 const quorvel::QuorvelLanguage& language) {
    json = language.rawValue();
}

quorvel::QuorvelLanguage nlohmann::adl_serializer<quorvel::QuorvelLanguage>::from_json(
    const nlohmann::json& json) {
    using quorvel::QuorvelLanguage;
    // A stored value comes from outside the process: only a whole number in range is a language.
    // The library's own error type is thrown, as its decoding convention has it; Json::decode turns
    // it into an error value.
    std::optional<QuorvelLanguage> decoded;
    if (json.is_number_unsigned()) {
        auto raw = json.get<std::uint64_t>();
        // The unsigned value is compared before the cast, so one too large for int64 never reaches
        // the conversion.
        if (raw < QuorvelLanguage::count) {
            decoded = QuorvelLanguage::fromRawValue(static_cast<std::int64_t>(raw));
        }
    } else if (json.is_number_integer()) {
        // A negative integer reaches fromRawValue, which rejects it; a float, string or null
        // leaves decoded empty and ends in the throw.
        decoded = QuorvelLanguage::fromRawValue(json.get<std::int64_t>());
    }
    if (!decoded) {
        throw nlohmann::json::type_error::create(302, "not an interface language's raw value", &json);
    }
    return *decoded;
}
