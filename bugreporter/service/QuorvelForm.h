#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/PlistValue.h"
#include "platform/graphics/Image.h"

namespace quorvel {

// A value of a service form: a text (most fields), bytes or an image (the file field of a report),
// or a JSON value (the application record's "application_id" as the record holds it).
using QuorvelFormValue =
    std::variant<std::string, platform::Data, std::shared_ptr<platform::Image>, platform::Json::Value>;

// The fields of one service request, by name. Setting a field that is there replaces its value in
// place; fields keep the order in which they were first set, which is the order of the parts on the
// wire (the service accepts any order).
class QuorvelForm {
public:
    using Field = std::pair<std::string, QuorvelFormValue>;

    void set(std::string name, QuorvelFormValue value) {
        for (auto& field : m_fields) {
            if (field.first == name) {
                field.second = std::move(value);
                return;
            }
        }
        m_fields.emplace_back(std::move(name), std::move(value));
    }

    // The field's value; null when the form has no such field.
    const QuorvelFormValue* value(std::string_view name) const {
        for (const auto& field : m_fields) {
            if (field.first == name) {
                return &field.second;
            }
        }
        return nullptr;
    }
    // The field's value when it is a text.
    const std::string* text(std::string_view name) const {
        const auto* found = value(name);
        return found ? std::get_if<std::string>(found) : nullptr;
    }
    bool contains(std::string_view name) const { return value(name) != nullptr; }

    const std::vector<Field>& fields() const { return m_fields; }
    std::vector<Field>& fields() { return m_fields; }
    std::size_t size() const { return m_fields.size(); }

private:
    std::vector<Field> m_fields;
};

}  // namespace quorvel
