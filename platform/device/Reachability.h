#pragma once

#include <memory>

#include "platform/device/NetworkPath.h"
#include "platform/device/NetworkProbe.h"
#include "platform/foundation/DispatchQueue.h"

namespace platform {

// A network-reachability monitor for the general internet (no particular host): answers on request
// whether the device is on Wi-Fi, on a cellular network or offline. It needs no start: every
// question reads the current state afresh, synchronously, on the monitor's own serial queue. The
// desktop's wired network counts as Wi-Fi; cellular comes only from a profile that forces it.
class Reachability {
public:
    enum class Connection { Unavailable, WiFi, Cellular };

    // A monitor reading the real machine through the current profile. May answer null when the
    // monitor cannot be made (callers then treat the device as offline).
    static std::shared_ptr<Reachability> create();
    // The same, reading from `sources` (tests).
    static std::shared_ptr<Reachability> create(NetworkProbe::Sources sources);

    // Reads the current state on the monitor's queue and waits for the answer. Not to be called
    // from that queue's own tasks.
    Connection connection() const;

    // How a path maps to a connection: any Wi-Fi or wired interface is Wi-Fi, else cellular when a
    // cellular interface carries the path, else unavailable.
    static Connection connectionFor(const NetworkPath& path);

    const std::shared_ptr<DispatchQueue>& queue() const { return m_queue; }

    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

private:
    Reachability(NetworkProbe::Sources sources, std::shared_ptr<DispatchQueue> queue);

    NetworkProbe::Sources m_sources;
    std::shared_ptr<DispatchQueue> m_queue;
};

}  // namespace platform
