#pragma once

#include <variant>

#include "platform/foundation/Json.h"
#include "platform/foundation/PlistValue.h"
#include "platform/net/Error.h"

namespace quorvel {

// The result a reply hands to its completion: nothing (std::monostate), the parsed JSON (an object,
// or an array of objects), the bytes of an image reply, or, for a 401 reply whose body is not JSON,
// the parse error as a value.
using QuorvelReplyResult =
    std::variant<std::monostate, platform::Json::Value, platform::Data, platform::Error>;

}  // namespace quorvel
