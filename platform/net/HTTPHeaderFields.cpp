/*
 * Keeps header fields in a vector searched linearly, with every lookup going through find and its
 * case-blind name match, so set, add and remove each act on the one entry a name has.
 */
#include "platform/net/HTTPHeaderFields.h"

#include <algorithm>

namespace platform {

namespace {

// Folds ASCII letters only, whatever the locale; other bytes compare as they are.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

HTTPHeaderFields::HTTPHeaderFields(std::initializer_list<Field> fields) {
    m_fields.reserve(fields.size());
    // Goes through set, so a repeated name keeps its first spelling and place with the last value:
    // {"Accept", "a"}, {"accept", "b"} gives one field Accept: b.
    for (const auto& [name, value] : fields) {
        set(name, value);
    }
}

bool HTTPHeaderFields::namesEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::vector<HTTPHeaderFields::Field>::iterator HTTPHeaderFields::find(std::string_view name) {
    return std::find_if(m_fields.begin(), m_fields.end(),
                        [&](const Field& field) { return namesEqual(field.first, name); });
}

std::vector<HTTPHeaderFields::Field>::const_iterator HTTPHeaderFields::find(std::string_view name) const {
    return std::find_if(m_fields.begin(), m_fields.end(),
                        [&](const Field& field) { return namesEqual(field.first, name); });
}

std::optional<std::string> HTTPHeaderFields::value(std::string_view name) const {
    auto found = find(name);
    if (found == m_fields.end()) {
        return std::nullopt;
    }
    return found->second;
}

void HTTPHeaderFields::set(std::string_view name, std::optional<std::string> value) {
    auto found = find(name);
    if (!value) {
        if (found != m_fields.end()) {
            // Erasing keeps the order of the other fields.
            m_fields.erase(found);
        }
        return;
    }
    if (found != m_fields.end()) {
        found->second = std::move(*value);
    } else {
        m_fields.emplace_back(std::string(name), std::move(*value));
    }
}

void HTTPHeaderFields::add(std::string_view name, std::string_view value) {
    auto found = find(name);
    if (found == m_fields.end()) {
        m_fields.emplace_back(std::string(name), std::string(value));
    } else {
        // Accept: a with add("accept", "b") becomes Accept: a, b, still spelled Accept.
        found->second.append(", ").append(value);
    }
}

void HTTPHeaderFields::remove(std::string_view name) {
    set(name, std::nullopt);
}

}  // namespace platform
