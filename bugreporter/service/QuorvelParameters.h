#pragma once

#include <memory>
#include <string>
#include <variant>

#include "bugreporter/service/QuorvelPartRecord.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PlistValue.h"
#include "platform/graphics/Image.h"

namespace quorvel {

// What a request carries, before the body kind turns it into bytes: nothing (std::monostate), a
// text, bytes, an image, a JSON value (a dictionary for form bodies and query strings) or the part
// records of a multipart body. A body kind that gets parameters of another kind sends no body (or,
// for multipart, the body of an empty part list).
using QuorvelParameters = std::variant<std::monostate,
                                       std::string,
                                       platform::Data,
                                       std::shared_ptr<platform::Image>,
                                       platform::Json::Value,
                                       QuorvelPartList>;

}  // namespace quorvel
