#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/UUID.h"

namespace platform {

// The device's identifier for a vendor: a random identifier made the first time an application of
// that vendor asks for it on this device, kept in the device's own settings (DeviceSettings,
// "VendorIdentifiers.plist": vendor to identifier text), and answered again at every later launch
// and to every application of the same vendor. Resetting the device's settings gives each vendor a
// new identifier at its next request.
//
// The vendor is the bundle identifier without its last component ("app.lumaro.game" and
// "app.lumaro.tools" are both of "app.lumaro"); an identifier with no such prefix is a vendor of its
// own. Concurrent requests, from threads or from the applications of one device, agree on one
// identifier: the settings file is read and written under an exclusive lock of its folder.
class VendorIdentifier {
public:
    // The vendor of a bundle identifier; the empty text for an empty one.
    static std::string vendorOf(std::string_view bundleIdentifier);
    // The identifier of the vendor of `bundleIdentifier`; none for an empty bundle identifier, or
    // when the device's settings cannot be read and written.
    static std::optional<UUID> forBundleIdentifier(std::string_view bundleIdentifier);
    // The identifier of the main bundle's vendor; none when the main bundle has no identifier.
    static std::optional<UUID> current();

    VendorIdentifier() = delete;
};

}  // namespace platform
