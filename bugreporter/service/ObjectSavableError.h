#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// Why a coded value could not be stored in or read from the user-defaults store. Its raw value is its
// message, and its description is the same text, so callers that log the description print exactly
// these words.
class ObjectSavableError {
public:
    enum class Case { unableToEncode, noValue, unableToDecode };

    static constexpr Case unableToEncode = Case::unableToEncode;
    static constexpr Case noValue = Case::noValue;
    static constexpr Case unableToDecode = Case::unableToDecode;

    constexpr ObjectSavableError(Case value) : m_case(value) {}  // NOLINT(google-explicit-constructor)

    // The case whose raw value is `rawValue` exactly; none for any other text.
    static std::optional<ObjectSavableError> fromRawValue(std::string_view rawValue);

    Case errorCase() const { return m_case; }
    std::string_view rawValue() const;
    std::string errorDescription() const { return std::string(rawValue()); }
    std::string localizedDescription() const { return errorDescription(); }

    bool operator==(const ObjectSavableError&) const = default;

private:
    Case m_case;
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::ObjectSavableError> {
    std::size_t operator()(const quorvel::ObjectSavableError& error) const noexcept {
        return std::hash<int>()(static_cast<int>(error.errorCase()));
    }
};
