#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/device/DeviceProfile.h"
#include "platform/device/NetworkPath.h"
#include "platform/device/NetworkProbe.h"
#include "platform/foundation/DispatchQueue.h"

namespace platform {

// Watches the route to the internet, as the platform's network path monitor does: once started on a
// queue it calls its update handler there with the current path, and again whenever the path changes.
// The path is checked again when the device profile changes and every `pollInterval` seconds (on the
// queue's clock: real time on a serial queue, the run loop's clock on the main queue).
//
// The monitor works while its owner holds it: pending checks hold it weakly. cancel() stops it for
// good; a cancelled monitor cannot be started again.
class PathMonitor : public std::enable_shared_from_this<PathMonitor> {
public:
    using UpdateHandler = std::function<void(const NetworkPath&)>;

    static std::shared_ptr<PathMonitor> create();
    static std::shared_ptr<PathMonitor> create(NetworkProbe::Sources sources, TimeInterval pollInterval);

    // The handler for path updates; set it before start().
    void setUpdateHandler(UpdateHandler handler);
    // Starts checking on `queue`; the first update follows at once on that queue. A second start
    // does nothing.
    void start(const std::shared_ptr<DispatchQueue>& queue);
    // Stops the updates for good: after cancel() returns, only a handler call already under way may
    // still finish. Safe from any thread, the handler included.
    void cancel();

    // The last path delivered, if any.
    std::optional<NetworkPath> currentPath() const;
    // The queue the monitor was started on.
    std::shared_ptr<DispatchQueue> queue() const;

    ~PathMonitor();
    PathMonitor(const PathMonitor&) = delete;
    PathMonitor& operator=(const PathMonitor&) = delete;

private:
    PathMonitor(NetworkProbe::Sources sources, TimeInterval pollInterval);

    // Runs on the queue: reads the path and hands it to the handler when it is the first or changed.
    void check(bool first);
    void schedulePoll();

    NetworkProbe::Sources m_sources;
    TimeInterval m_pollInterval { 2.0 };

    mutable std::mutex m_mutex;
    UpdateHandler m_handler;
    std::shared_ptr<DispatchQueue> m_queue;
    std::optional<NetworkPath> m_lastPath;
    std::optional<DeviceProfile::ObserverId> m_profileObserver;
    bool m_started { false };
    bool m_cancelled { false };
};

}  // namespace platform
