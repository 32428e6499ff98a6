/*
 * Reads two common fields of a service reply object: whether "success" counts as true, and the
 * "msg" text. A missing member or one of another type gives false or the empty text.
 */
#include "bugreporter/service/QuorvelReplyFields.h"

namespace quorvel {

bool isSuccess(const platform::Json::Value& object) {
    const auto member = object.find("success");
    if (member == object.end()) {
        return false;
    }
    if (member->is_boolean()) {
        return member->get<bool>();
    }
    if (member->is_number()) {
        // The number is compared as a double, so 1 and 1.0 count as success, while 0, 2 or 0.5 do
        // not.
        return member->get<double>() == 1.0;
    }
    return false;
}

std::string messageOf(const platform::Json::Value& object) {
    const auto member = object.find("msg");
    return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

}  // namespace quorvel
