/*
 * Date::now turns the system clock's time since its epoch into fractional seconds.
 */
#include "platform/foundation/PlistValue.h"

#include <chrono>

namespace platform {

Date Date::now() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return Date { std::chrono::duration<double>(since).count() };
}

}  // namespace platform
