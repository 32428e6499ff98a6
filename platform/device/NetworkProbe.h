#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/device/NetworkPath.h"

namespace platform {

// Reads the machine's real route to the internet: the device is online when a default route (IPv4
// or IPv6) goes through an interface that is up and running. A wireless interface counts as Wi-Fi;
// a wired one is reported as wired, and the desktop's LAN stands in for the device's Wi-Fi. A
// desktop has no cellular radio: only a profile that forces the network mode reports cellular.
class NetworkProbe {
public:
    // Where the probe reads; tests point it at fake folders and fake interface flags.
    struct Sources {
        std::filesystem::path procRoot { "/proc" };
        std::filesystem::path sysRoot { "/sys" };
        // Interface flags (IFF_UP, IFF_RUNNING, IFF_LOOPBACK, ...) by interface name; none: ask the
        // system (getifaddrs).
        std::optional<std::map<std::string, unsigned>> interfaceFlags;
    };

    // The interfaces that carry a usable default route, IPv4 routes first, without repeats.
    static std::vector<std::string> defaultRouteInterfaces(const Sources& sources);

    // The path as the profile sees it: forced by its network mode, or read from the machine.
    static NetworkPath currentPath(const DeviceProfile& profile, const Sources& sources);
    // The same for the current profile and the real machine.
    static NetworkPath currentPath();
};

}  // namespace platform
