#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// HTTP header fields: names compared without regard to case, kept in the order they were first set
// and spelled as they were first set. A field appears once; adding a value to a field that exists
// joins the values with ", ", as one field with several values is written in HTTP.
class HTTPHeaderFields {
public:
    using Field = std::pair<std::string, std::string>;

    HTTPHeaderFields() = default;
    HTTPHeaderFields(std::initializer_list<Field> fields);

    std::optional<std::string> value(std::string_view name) const;
    // Sets the field (replacing its value); a value of none removes it.
    void set(std::string_view name, std::optional<std::string> value);
    // Adds a value to the field, joined with ", " to what it holds.
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);
    // Room for `count` fields, so that setting them one by one allocates once.
    void reserve(std::size_t count) { m_fields.reserve(count); }

    const std::vector<Field>& fields() const { return m_fields; }
    std::size_t size() const { return m_fields.size(); }
    bool empty() const { return m_fields.empty(); }

    static bool namesEqual(std::string_view a, std::string_view b);

    bool operator==(const HTTPHeaderFields&) const = default;

private:
    std::vector<Field>::iterator find(std::string_view name);
    std::vector<Field>::const_iterator find(std::string_view name) const;

    std::vector<Field> m_fields;
};

}  // namespace platform
