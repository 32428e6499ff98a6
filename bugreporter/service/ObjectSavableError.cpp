/*
 * Maps each error case to its fixed message and back.
 */
#include "bugreporter/service/ObjectSavableError.h"

#include <array>

namespace quorvel {

namespace {

constexpr std::array<ObjectSavableError::Case, 3> kCases = {
    ObjectSavableError::unableToEncode,
    ObjectSavableError::noValue,
    ObjectSavableError::unableToDecode,
};

}  // namespace

std::optional<ObjectSavableError> ObjectSavableError::fromRawValue(std::string_view rawValue) {
    // A linear scan over the three cases. Matching is exact and case-sensitive, so any other text
    // gives none.
    for (auto value : kCases) {
        if (ObjectSavableError(value).rawValue() == rawValue) {
            return ObjectSavableError(value);
        }
    }
    return std::nullopt;
}

std::string_view ObjectSavableError::rawValue() const {
    switch (m_case) {
        case Case::unableToEncode:
            return "Unable to encode object into data";
        case Case::noValue:
            return "No data object found for the given key";
        case Case::unableToDecode:
            return "Unable to decode object into given type";
    }
    // Reached only by a value outside the three cases; it yields an empty view.
    return {};
}

}  // namespace quorvel
