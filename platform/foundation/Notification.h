#pragma once

#include <any>
#include <string>
#include <utility>

#include "platform/foundation/PlistValue.h"

namespace platform {

// What a notification centre delivers: a name, the identity of the object that sent it (or null), a
// dictionary of details and, optionally, an object of any type that travels with it (an exception,
// for example). The sender is an identity only, to compare with the one an observer asked for; it is
// never dereferenced.
class Notification {
public:
    explicit Notification(std::string name,
                          const void* sender = nullptr,
                          PlistDictionary userInfo = {},
                          std::any object = {})
        : m_name(std::move(name)),
          m_sender(sender),
          m_userInfo(std::move(userInfo)),
          m_object(std::move(object)) {}

    const std::string& name() const { return m_name; }
    const void* sender() const { return m_sender; }
    const PlistDictionary& userInfo() const { return m_userInfo; }
    // The object that travels with the notification when it is a T; null otherwise.
    template <typename T>
    const T* object() const {
        return std::any_cast<T>(&m_object);
    }

private:
    std::string m_name;
    const void* m_sender { nullptr };
    PlistDictionary m_userInfo;
    std::any m_object;
};

}  // namespace platform
