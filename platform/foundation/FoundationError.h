#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace platform {

// An error of the foundation facilities (files, property lists, JSON): a code to branch on and a
// message for people. `systemError` holds the errno value when the operating system refused.
struct FoundationError {
    enum class Code {
        FileNotFound,
        FileExists,
        NotADirectory,
        FileReadFailed,
        FileWriteFailed,
        InvalidPropertyList,
        PropertyListWriteFailed,
        InvalidJson,
        JsonWriteFailed,
        JsonEncodeFailed,
        JsonDecodeFailed,
    };

    Code code { Code::FileReadFailed };
    std::string message;
    int systemError { 0 };

    // The facility that reported it: "File", "PropertyList" or "JSON".
    const char* domain() const;
};

// Either a value or the error that prevented it. Never throws: value() of a failed outcome is a
// programming error (checked in debug builds), so callers test ok() first.
template <typename T>
class [[nodiscard]] Outcome {
public:
    Outcome(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Outcome(FoundationError error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& {
        assert(ok());
        return *std::get_if<0>(&m_state);
    }
    T& value() & {
        assert(ok());
        return *std::get_if<0>(&m_state);
    }
    T&& value() && {
        assert(ok());
        return std::move(*std::get_if<0>(&m_state));
    }
    const FoundationError& error() const {
        assert(!ok());
        return *std::get_if<1>(&m_state);
    }

private:
    std::variant<T, FoundationError> m_state;
};

// Success, or the error that prevented it.
template <>
class [[nodiscard]] Outcome<void> {
public:
    Outcome() = default;
    Outcome(FoundationError error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const FoundationError& error() const { return m_error; }

private:
    FoundationError m_error;
    bool m_failed { false };
};

}  // namespace platform
