#pragma once

#include <filesystem>
#include <optional>

#include "platform/device/DeviceProfile.h"

namespace platform {

// The battery level as the device reports it: the machine's own battery where it has one, read from
// the kernel's power-supply class; otherwise the profile's simulated level.
class PowerSupply {
public:
    // The level (0..1) of the machine's batteries under `sysRoot` (normally "/sys"): the mean
    // capacity of every supply of type "Battery" that powers the system (a mouse's or a headset's
    // battery does not count); none when there is no such battery.
    static std::optional<float> systemBatteryLevel(const std::filesystem::path& sysRoot = "/sys");

    // What the device reports as its battery level: -1 while battery monitoring is off; otherwise
    // the machine's battery level unless the profile simulates the battery, else the profile's
    // level (which may itself be -1, unknown).
    static float batteryLevel(const DeviceProfile& profile, const std::filesystem::path& sysRoot = "/sys");
    // The same for the current profile.
    static float batteryLevel();
};

}  // namespace platform
