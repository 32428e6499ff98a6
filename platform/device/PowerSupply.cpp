/*
 * Computes a battery level from the kernel's power-supply class under a sysfs root by averaging
 * the machine's own batteries; batteryLevel() chooses between that reading, the profile's
 * simulated level and -1.
 */
#include "platform/device/PowerSupply.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

namespace {

// The first line of a sysfs attribute, without trailing white space; none when it cannot be read.
std::optional<std::string> readAttribute(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    // An empty or missing file yields none, so the comparisons below fail for it.
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

}  // namespace

std::optional<float> PowerSupply::systemBatteryLevel(const std::filesystem::path& sysRoot) {
    std::error_code ec;
    std::filesystem::directory_iterator it(sysRoot / "class" / "power_supply", ec);
    if (ec) {
        return std::nullopt;
    }
    std::vector<int> capacities;
    for (const auto& entry : it) {
        const auto& dir = entry.path();
        // A missing attribute reads as none: none never equals "Battery", so such an entry is
        // skipped, but a missing scope keeps the battery.
        if (readAttribute(dir / "type") != "Battery") {
            continue;
        }
        // Peripherals (a wireless mouse, a headset) report scope "Device"; the machine's own
        // batteries report "System" or nothing.
        if (readAttribute(dir / "scope") == "Device") {
            continue;
        }
        auto capacity = readAttribute(dir / "capacity");
        int value = -1;
        if (!capacity ||
            std::from_chars(capacity->data(), capacity->data() + capacity->size(), value).ec != std::errc()) {
            continue;
        }
        // Capacities outside 0..100 are ignored rather than clamped.
        if (value >= 0 && value <= 100) {
            capacities.push_back(value);
        }
    }
    if (capacities.empty()) {
        return std::nullopt;
    }
    int sum = 0;
    for (int c : capacities) {
        sum += c;
    }
    // Two batteries at 80 and 60 give 140 / 2 / 100 = 0.7.
    return static_cast<float>(sum) / static_cast<float>(capacities.size()) / 100.0F;
}

float PowerSupply::batteryLevel(const DeviceProfile& profile, const std::filesystem::path& sysRoot) {
    if (!profile.battery.monitoringEnabled) {
        return -1;
    }
    if (!profile.battery.simulated) {
        if (auto level = systemBatteryLevel(sysRoot)) {
            return *level;
        }
    }
    // Also reached when the battery is not simulated but no system battery was found.
    return profile.battery.level;
}

float PowerSupply::batteryLevel() {
    return batteryLevel(DeviceProfile::current());
}

}  // namespace platform
