#pragma once

#include <string>

#include "platform/foundation/Json.h"

namespace quorvel {

// Whether a reply object's "success" is true: the boolean true, or the number 1.
bool isSuccess(const platform::Json::Value& object);

// A reply object's "msg" when it is a text; the empty text otherwise.
std::string messageOf(const platform::Json::Value& object);

}  // namespace quorvel
