#pragma once

#include <optional>
#include <string>

#include "bugreporter/service/CodableResult.h"
#include "bugreporter/service/ObjectSavableError.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"

namespace quorvel {

// Values of any JSON-codable type (see platform::Json) kept in the user-defaults store as data holding
// their compact JSON text. The coder's own error is dropped: callers see only the ObjectSavableError.
class UserDefaultsCodable {
public:
    // Encodes `value` and stores the data under `key`. Answers unableToEncode (and leaves the store
    // unchanged) when the value cannot be encoded; none on success.
    template <typename T>
    static std::optional<ObjectSavableError> setCodable(platform::UserDefaults& defaults,
                                                        const T& value,
                                                        const std::string& key) {
        auto data = platform::Json::encode(value);
        if (!data) {
            return ObjectSavableError(ObjectSavableError::unableToEncode);
        }
        defaults.setData(key, std::move(data).value());
        return std::nullopt;
    }

    // The value stored under `key`: noValue when no data is stored there (nothing, or a value of
    // another type), unableToDecode when the data is not JSON of type T.
    template <typename T>
    static CodableResult<T> codable(const platform::UserDefaults& defaults, const std::string& key) {
        auto data = defaults.dataForKey(key);
        if (!data) {
            return ObjectSavableError(ObjectSavableError::noValue);
        }
        auto decoded = platform::Json::decode<T>(*data);
        if (!decoded) {
            return ObjectSavableError(ObjectSavableError::unableToDecode);
        }
        return std::move(decoded).value();
    }

    UserDefaultsCodable() = delete;
};

}  // namespace quorvel
