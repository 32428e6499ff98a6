#include "bugreporter/service/QuorvelCrashReport.h"

#include "platform/foundation/DoubleDescription.h"

namespace quorvel {

std::optional<std::string> crashReportApplicationId(const std::optional<QuorvelApplicationRecord>& record) {
    if (!record) {
        return std::nullopt;
    }
    auto found = record->find("application_id");
    if (found == record->end()) {
        return std::nullopt;
    }
    const auto& value = found->second;
    if (value.is_string()) {
        return value.get_ref<const std::string&>();
    }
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

}  // namespace quorvel
