/*
 * Finds headers and form sections by name: findHeader matches header names without case, part()
 * matches section names exactly, and each answers the first match.
 */
#include "tools/loopback_service/LoopbackRequest.h"

#include <algorithm>
#include <cctype>

namespace lumaro::testing {

std::optional<std::string> findHeader(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        // Comparing the sizes first keeps std::equal from reading past the shorter name.
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return std::nullopt;
}

// A request whose body gave no sections answers nullptr for every name.
const FormPart* LoopbackRequest::part(std::string_view name) const {
    if (!parts) {
        return nullptr;
    }
    for (const auto& section : *parts) {
        if (section.name == name) {
            return &section;
        }
    }
    return nullptr;
}

std::optional<std::string> LoopbackRequest::field(std::string_view name) const {
    const FormPart* section = part(name);
    if (section == nullptr) {
        return std::nullopt;
    }
    return section->content;
}

}  // namespace lumaro::testing
