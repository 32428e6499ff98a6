#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace quorvel {

// The record the reporting service returns for the application's access key (the "response_data"
// object of the key-match reply): string keys to JSON values, kept as JSON so that every value the
// service sends, null included, survives storing. The framework reads "application_id" and
// "quorvel_type".
using QuorvelApplicationRecord = platform::Json::Value::object_t;

// The one rule by which every request writes the record's "application_id" (the "applicationsid"
// field of session starts, events and reports): a string as it is, an integer as its decimal digits,
// a real as its shortest round-trip decimal text. A null, a boolean, an array or an object is no
// identifier (none), as is a missing record or key; each operation then does what it does without
// one (an empty field, or no field).
std::optional<std::string> applicationIdText(const platform::Json::Value& value);
std::optional<std::string> applicationIdText(const std::optional<QuorvelApplicationRecord>& record);

}  // namespace quorvel
