#pragma once

#include <string_view>

namespace quorvel {

// The HTTP method of a request, in the order of its raw values 0 to 4. Every request the framework
// sends is a POST; the others exist for the client's request builder.
enum class QuorvelRequestType {
    get = 0,
    post = 1,
    put = 2,
    delete_ = 3,  // "delete" is a C++ keyword
    head = 4,
};

// The method's name on the wire: "GET", "POST", "PUT", "DELETE" or "HEAD".
constexpr std::string_view httpMethodName(QuorvelRequestType type) {
    switch (type) {
        case QuorvelRequestType::get:
            return "GET";
        case QuorvelRequestType::post:
            return "POST";
        case QuorvelRequestType::put:
            return "PUT";
        case QuorvelRequestType::delete_:
            return "DELETE";
        case QuorvelRequestType::head:
            return "HEAD";
    }
    return "POST";
}

}  // namespace quorvel
