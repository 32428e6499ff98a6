/*
 * Finds the network interfaces that carry a default route by parsing the kernel's IPv4 and IPv6
 * route tables under procRoot. It keeps those whose interface flags show up, running and not
 * loopback, and classifies each as Wi-Fi or wired from entries under sysRoot. currentPath() first
 * lets the profile's network mode force an answer and probes the machine only for Auto. Every
 * input can be redirected through Sources.
 */
#include "platform/device/NetworkProbe.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace platform {

namespace {

// Route flags of the kernel's routing tables.
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

// Rejects names that would step out of class/net when isWireless joins them onto a sysfs path.
bool isSafeInterfaceName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

void addUnique(std::vector<std::string>& names, const std::string& name) {
    if (isSafeInterfaceName(name) && std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

// An empty field is not all zero, so a truncated column never counts as a default route.
bool isAllZero(const std::string& hex) {
    return !hex.empty() && std::all_of(hex.begin(), hex.end(), [](char c) { return c == '0'; });
}

// A hexadecimal field; 0 (no flags) when it is not one.
unsigned long parseHex(const std::string& hex) {
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    return ec == std::errc() && end == hex.data() + hex.size() ? value : 0;
}

// /proc/net/route: "Iface Destination Gateway Flags RefCnt Use Metric Mask ...", one header line.
void readIPv4DefaultRoutes(const std::filesystem::path& file, std::vector<std::string>& names) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCount, use, metric, mask;
        // A line with fewer than eight fields is skipped rather than ending the read.
        if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) {
            continue;
        }
        unsigned long f = parseHex(flags);
        // A default route has an all-zero destination and mask; flags "0003" parse to 3, which has
        // the kRouteUp bit and lacks kRouteReject, so its interface is kept.
        if (isAllZero(destination) && isAllZero(mask) && (f & kRouteUp) != 0 && (f & kRouteReject) == 0) {
            addUnique(names, iface);
        }
    }
}

// /proc/net/ipv6_route: "destination prefix-length source source-prefix next-hop metric refcnt use
// flags iface", no header. The kernel keeps a rejecting default route on the loopback interface.
void readIPv6DefaultRoutes(const std::filesystem::path& file, std::vector<std::string>& names) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCount, use, flags, iface;
        if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refCount >>
              use >> flags >> iface)) {
            continue;
        }
        unsigned long f = parseHex(flags);
        // The prefix-length column is hexadecimal too, "00" meaning a zero-length prefix; the
        // loopback's rejecting default route fails the kRouteReject test.
        if (isAllZero(destination) && isAllZero(prefix) && (f & kRouteUp) != 0 && (f & kRouteReject) == 0) {
            addUnique(names, iface);
        }
    }
}

std::map<std::string, unsigned> systemInterfaceFlags() {
    std::map<std::string, unsigned> flags;
    ifaddrs* list = nullptr;
    // On failure the map is empty, so defaultRouteInterfaces finds no usable interface and the
    // path reads as unsatisfied.
    if (getifaddrs(&list) != 0) {
        return flags;
    }
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name != nullptr) {
            // getifaddrs returns one entry per address of an interface, so the flags of every
            // entry with the same name are combined.
            flags[entry->ifa_name] |= entry->ifa_flags;
        }
    }
    freeifaddrs(list);
    return flags;
}

bool isWireless(const std::filesystem::path& sysRoot, const std::string& name) {
    std::error_code ec;
    auto dir = sysRoot / "class" / "net" / name;
    // The error_code overloads make a missing or unreadable sysfs entry count as not wireless, so
    // the interface is reported as wired instead of an exception being thrown.
    return std::filesystem::exists(dir / "wireless", ec) || std::filesystem::exists(dir / "phy80211", ec);
}

}  // namespace

std::vector<std::string> NetworkProbe::defaultRouteInterfaces(const Sources& sources) {
    std::vector<std::string> candidates;
    readIPv4DefaultRoutes(sources.procRoot / "net" / "route", candidates);
    readIPv6DefaultRoutes(sources.procRoot / "net" / "ipv6_route", candidates);
    auto flags = sources.interfaceFlags ? *sources.interfaceFlags : systemInterfaceFlags();
    std::vector<std::string> usable;
    for (const auto& name : candidates) {
        auto it = flags.find(name);
        // A route through an interface that the flags do not list is dropped.
        if (it == flags.end()) {
            continue;
        }
        unsigned f = it->second;
        if ((f & IFF_UP) != 0 && (f & IFF_RUNNING) != 0 && (f & IFF_LOOPBACK) == 0) {
            usable.push_back(name);
        }
    }
    return usable;
}

NetworkPath NetworkProbe::currentPath(const DeviceProfile& profile, const Sources& sources) {
    using Status = NetworkPath::Status;
    using Type = NetworkPath::InterfaceType;
    switch (profile.networkMode) {
        case NetworkMode::WiFi:
            return { Status::Satisfied, { Type::WiFi } };
        case NetworkMode::Cellular:
            return { Status::Satisfied, { Type::Cellular } };
        case NetworkMode::None:
            return { Status::Unsatisfied, {} };
        case NetworkMode::Auto:
            break;
    }
    // Starts unsatisfied with no types, which is the answer when no usable interface exists; with
    // eth0 then wlan0 usable, the result is Satisfied with WiredEthernet then WiFi.
    NetworkPath path;
    for (const auto& name : defaultRouteInterfaces(sources)) {
        Type type = isWireless(sources.sysRoot, name) ? Type::WiFi : Type::WiredEthernet;
        path.status = Status::Satisfied;
        if (!path.usesInterfaceType(type)) {
            path.interfaceTypes.push_back(type);
        }
    }
    return path;
}

NetworkPath NetworkProbe::currentPath() {
    return currentPath(DeviceProfile::current(), Sources {});
}

}  // namespace platform
