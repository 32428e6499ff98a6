#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/loopback_service/LoopbackRequest.h"

namespace lumaro::testing {

// Strict multipart/form-data reading (RFC 7578 and RFC 2046), to catch every fault of a body
// builder: the body must begin with the boundary line (no preamble), every section must have its
// header lines, an empty line and its content, and the closing boundary line must end the body with
// CRLF and nothing after it. A section may carry several Content-Disposition lines if they agree on
// the field name. Errors name the section (counted from 1) and the byte offset in the body.
class LoopbackMultipartParser {
public:
    struct Result {
        std::vector<FormPart> parts;
        std::string error;
        bool ok() const { return error.empty(); }
    };

    // The boundary of a "multipart/form-data" Content-Type value; none (and `error` says why) when the
    // value is of another type or has no valid boundary parameter.
    static std::optional<std::string> boundary(std::string_view contentType, std::string& error);
    static Result parse(std::string_view body, std::string_view boundary);

    LoopbackMultipartParser() = delete;
};

}  // namespace lumaro::testing
