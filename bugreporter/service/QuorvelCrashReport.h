#pragma once

#include <optional>
#include <string>

#include "bugreporter/service/QuorvelApplicationRecord.h"
#include "platform/foundation/PlistValue.h"

namespace quorvel {

// The crash report waiting for upload: the addIssue form fields, every value a string, stored as a
// property-list dictionary under QuorvelStorageKeys::crashFlag.
using QuorvelCrashReport = platform::PlistDictionary;

// The "applicationsid" value of a crash report: the record's "application_id" by the rule every
// request follows (applicationIdText). A property list has no null, and storing the report on the
// crashing thread must not fail, so the value is always text, and a value that is no identifier
// leaves the field out (none).
std::optional<std::string> crashReportApplicationId(const std::optional<QuorvelApplicationRecord>& record);

}  // namespace quorvel
