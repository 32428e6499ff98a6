/*
 * Passes the record straight to applicationIdText, so a crash report follows the same rule as
 * other requests.
 */
#include "bugreporter/service/QuorvelCrashReport.h"

namespace quorvel {

std::optional<std::string> crashReportApplicationId(const std::optional<QuorvelApplicationRecord>& record) {
    return applicationIdText(record);
}

}  // namespace quorvel
