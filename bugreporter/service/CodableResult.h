#pragma once

#include <cassert>
#include <utility>
#include <variant>

#include "bugreporter/service/ObjectSavableError.h"

namespace quorvel {

// A value read from the user-defaults store, or why it could not be read.
template <typename T>
class [[nodiscard]] CodableResult {
public:
    CodableResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}        // NOLINT
    CodableResult(ObjectSavableError error) : m_state(std::in_place_index<1>, error) {}  // NOLINT

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only for a result that is ok() (checked in debug builds).
    const T& value() const {
        assert(ok());
        return *std::get_if<0>(&m_state);
    }
    // Only for a result that is not ok() (checked in debug builds).
    ObjectSavableError error() const {
        assert(!ok());
        return *std::get_if<1>(&m_state);
    }

private:
    std::variant<T, ObjectSavableError> m_state;
};

}  // namespace quorvel
