#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/PlistValue.h"

namespace quorvel {

// One section of a multipart/form-data body, as the service operations describe it to the HTTP
// client: a text part (name, "text/plain", the text) or a file part (name, the file's type, a file
// name, the bytes).
//
// The members may be missing, as in a record built from loose values: a missing name or content
// type is written as the empty text, and a missing (or unusable) content as no content at all.
struct QuorvelPartRecord {
    // The content: text (written as UTF-8), bytes (written as they are), or a JSON value (a
    // dictionary is written as pretty-printed JSON; any other JSON value is not usable content).
    // std::monostate: no content.
    using Content = std::variant<std::monostate, std::string, platform::Data, platform::Json::Value>;

    std::optional<std::string> name;
    std::optional<std::string> contentType;
    // Present only for file parts: the file name, as text.
    std::optional<std::string> filename;
    Content data;

    bool operator==(const QuorvelPartRecord&) const = default;
};

using QuorvelPartList = std::vector<QuorvelPartRecord>;

}  // namespace quorvel
