#pragma once

#include <string>
#include <utility>

#include "platform/foundation/PlistValue.h"

namespace platform {

// What a notification centre delivers: a name, the identity of the object that sent it (or null) and
// a dictionary of details. The sender is an identity only, to compare with the one an observer asked
// for; it is never dereferenced.
class Notification {
public:
    explicit Notification(std::string name, const void* sender = nullptr, PlistDictionary userInfo = {})
        : m_name(std::move(name)), m_sender(sender), m_userInfo(std::move(userInfo)) {}

    const std::string& name() const { return m_name; }
    const void* sender() const { return m_sender; }
    const PlistDictionary& userInfo() const { return m_userInfo; }

private:
    std::string m_name;
    const void* m_sender { nullptr };
    PlistDictionary m_userInfo;
};

}  // namespace platform
