#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The first value of a header in `headers`, name compared without regard to case.
std::optional<std::string> findHeader(const HeaderList& headers, std::string_view name);

// One section of a multipart/form-data body, byte-exact.
struct FormPart {
    std::string name;
    std::optional<std::string> filename;
    std::optional<std::string> contentType;
    HeaderList headers;  // every header line of the section, in order
    std::string content;
};

// A request as the loopback service received it.
struct LoopbackRequest {
    std::size_t sequence { 0 };    // 1 for the first request the service received
    std::size_t connection { 0 };  // 1 for the first connection it accepted
    bool secure { false };
    std::string method;
    std::string target;  // as on the request line
    std::string path;    // the target without its query
    std::string version;
    HeaderList headers;
    std::string body;
    // Why the request was refused before it could be handled (malformed request line, headers or
    // length); empty for a well-formed request.
    std::string protocolError;
    // The sections of a multipart/form-data body; none when the body is not one or does not parse.
    std::optional<std::vector<FormPart>> parts;
    // Why a multipart/form-data body did not parse (part and byte offset); empty otherwise.
    std::string multipartError;

    std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
    const FormPart* part(std::string_view name) const;
    // The content of the named part, if any.
    std::optional<std::string> field(std::string_view name) const;
};

}  // namespace lumaro::testing
