/*
 * Remembers one environment variable's value at construction and puts it back at destruction, or
 * unsets it when it had none, so a test may change it freely in between.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace lumaro::testing {

// Restores an environment variable when it goes away.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : m_name(name) {
        if (const char* value = std::getenv(name)) {
            m_value = value;
        }
    }
    ~SavedVariable() {
        if (m_value) {
            ::setenv(m_name, m_value->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;

private:
    // Only the pointer is kept, so the name's text must outlive this object.
    const char* m_name;
    std::optional<std::string> m_value;
};

}  // namespace lumaro::testing
