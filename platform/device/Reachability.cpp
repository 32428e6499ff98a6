/*
 * Answers reachability questions by probing the network path synchronously on a private serial
 * queue and mapping that path to a connection kind.
 */
#include "platform/device/Reachability.h"

#include <system_error>

namespace platform {

Reachability::Reachability(NetworkProbe::Sources sources, std::shared_ptr<DispatchQueue> queue)
    : m_sources(std::move(sources)), m_queue(std::move(queue)) {}

std::shared_ptr<Reachability> Reachability::create() {
    return create(NetworkProbe::Sources {});
}

std::shared_ptr<Reachability> Reachability::create(NetworkProbe::Sources sources) {
    std::shared_ptr<DispatchQueue> queue;
    // A queue that cannot be made, whether creation throws or returns null, gives a null monitor.
    try {
        queue = DispatchQueue::createSerial("platform.reachability");
    } catch (const std::system_error&) {  // no thread could be started for the queue
        return nullptr;
    }
    if (!queue) {
        return nullptr;
    }
    return std::shared_ptr<Reachability>(new Reachability(std::move(sources), std::move(queue)));
}

Reachability::Connection Reachability::connection() const {
    NetworkPath path;
    // Capturing by reference is sound because sync waits for the task to finish before path is
    // read.
    m_queue->sync([&] { path = NetworkProbe::currentPath(DeviceProfile::current(), m_sources); });
    return connectionFor(path);
}

Reachability::Connection Reachability::connectionFor(const NetworkPath& path) {
    using Type = NetworkPath::InterfaceType;
    if (!path.isSatisfied()) {
        return Connection::Unavailable;
    }
    // Wi-Fi is tested first, so a path carrying both Wi-Fi and cellular reads as Wi-Fi.
    if (path.usesInterfaceType(Type::WiFi) || path.usesInterfaceType(Type::WiredEthernet)) {
        return Connection::WiFi;
    }
    if (path.usesInterfaceType(Type::Cellular)) {
        return Connection::Cellular;
    }
    // A satisfied path with no listed interface type is still unavailable.
    return Connection::Unavailable;
}

}  // namespace platform
