/*
 * Maps the record's "application_id" to request text: the record overload finds the key and hands
 * its value to the value overload, which chooses by JSON type.
 */
#include "bugreporter/service/QuorvelApplicationRecord.h"

#include <cstdint>

#include "platform/foundation/DoubleDescription.h"

namespace quorvel {

std::optional<std::string> applicationIdText(const platform::Json::Value& value) {
    if (value.is_string()) {
        return value.get_ref<const std::string&>();
    }
    // Checked before the signed case, which also matches unsigned values, so a number above the
    // int64 range keeps its exact digits.
    if (value.is_number_unsigned()) {
        return std::to_string(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        return std::to_string(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        return platform::describeDouble(value.get<double>());
    }
    return std::nullopt;
}

std::optional<std::string> applicationIdText(const std::optional<QuorvelApplicationRecord>& record) {
    if (!record) {
        return std::nullopt;
    }
    const auto found = record->find("application_id");
    return found != record->end() ? applicationIdText(found->second) : std::nullopt;
}

}  // namespace quorvel
