#pragma once

#include <optional>
#include <string>

#include "bugreporter/service/QuorvelApplicationRecord.h"
#include "platform/foundation/PlistValue.h"

namespace quorvel {

// The crash report waiting for upload: the addIssue form fields, every value a string, stored as a
// property-list dictionary under QuorvelStorageKeys::crashFlag.
using QuorvelCrashReport = platform::PlistDictionary;

// The "applicationsid" value of a crash report, from the record's "application_id". A property list
// has no null, and storing the report on the crashing thread must not fail, so the value is always
// text: a string is kept as it is, an integer becomes its decimal digits and a real its shortest
// round-trip decimal text. A null, a boolean, an array or an object is no identifier and is left out
// (none), as is a missing record or key.
std::optional<std::string> crashReportApplicationId(const std::optional<QuorvelApplicationRecord>& record);

}  // namespace quorvel
