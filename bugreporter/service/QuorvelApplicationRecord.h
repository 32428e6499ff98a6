#pragma once

#include "platform/foundation/Json.h"

namespace quorvel {

// The record the reporting service returns for the application's access key (the "response_data"
// object of the key-match reply): string keys to JSON values, kept as JSON so that every value the
// service sends, null included, survives storing. The framework reads "application_id" and
// "quorvel_type".
using QuorvelApplicationRecord = platform::Json::Value::object_t;

}  // namespace quorvel
