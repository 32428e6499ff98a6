/*
 * start() registers a profile observer and queues a first check on the given queue; later checks
 * run there when the profile changes and after each poll interval. Each check probes the path
 * outside the mutex and calls the handler only for the first result or a changed one. cancel()
 * sets a flag that every later check and poll sees.
 */
#include "platform/device/PathMonitor.h"

#include <utility>

namespace platform {

PathMonitor::PathMonitor(NetworkProbe::Sources sources, TimeInterval pollInterval)
    : m_sources(std::move(sources)), m_pollInterval(pollInterval) {}

std::shared_ptr<PathMonitor> PathMonitor::create() {
    return create(NetworkProbe::Sources {}, 2.0);
}

std::shared_ptr<PathMonitor> PathMonitor::create(NetworkProbe::Sources sources, TimeInterval pollInterval) {
    return std::shared_ptr<PathMonitor>(new PathMonitor(std::move(sources), pollInterval));
}

PathMonitor::~PathMonitor() {
    // Empty once cancel() has taken the observer, so the observer is removed only once.
    if (m_profileObserver) {
        DeviceProfile::removeObserver(*m_profileObserver);
    }
}

void PathMonitor::setUpdateHandler(UpdateHandler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void PathMonitor::start(const std::shared_ptr<DispatchQueue>& queue) {
    {
        std::lock_guard lock(m_mutex);
        // Returns on a second start, after cancel() or with a null queue, leaving all state
        // unchanged.
        if (m_started || m_cancelled || !queue) {
            return;
        }
        m_started = true;
        m_queue = queue;
        // A changed profile may force another network mode: check again on the queue. The observer
        // holds the monitor weakly; the monitor removes it when cancelled or destroyed.
        m_profileObserver =
            DeviceProfile::addObserver([weak = weak_from_this(), queue](const DeviceProfile&) {
                // Skips queueing work for a monitor already destroyed; the queued task checks
                // again with lock(), since the monitor may be destroyed in between.
                if (weak.expired()) {
                    return;
                }
                queue->async([weak] {
                    if (auto monitor = weak.lock()) {
                        monitor->check(false);
                    }
                });
            });
    }
    queue->async(bindWeak(shared_from_this(), [](PathMonitor& monitor) {
        // check(true) delivers even a path equal to one seen before; the poll chain then begins.
        monitor.check(true);
        monitor.schedulePoll();
    }));
}

void PathMonitor::cancel() {
    std::optional<DeviceProfile::ObserverId> observer;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        observer = std::exchange(m_profileObserver, std::nullopt);
    }
    // Removed after the mutex is released, so m_mutex is not held while DeviceProfile is called.
    if (observer) {
        DeviceProfile::removeObserver(*observer);
    }
}

std::optional<NetworkPath> PathMonitor::currentPath() const {
    std::lock_guard lock(m_mutex);
    return m_lastPath;
}

std::shared_ptr<DispatchQueue> PathMonitor::queue() const {
    std::lock_guard lock(m_mutex);
    return m_queue;
}

void PathMonitor::check(bool first) {
    // Probed before the lock is taken, so the file reads do not block setUpdateHandler() or
    // cancel().
    NetworkPath path = NetworkProbe::currentPath(DeviceProfile::current(), m_sources);
    UpdateHandler handler;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled || (!first && m_lastPath == path)) {
            return;
        }
        m_lastPath = path;
        handler = m_handler;
    }
    // The handler was copied and is called with the mutex released, so a handler that calls
    // cancel() or setUpdateHandler() does not deadlock.
    if (handler) {
        handler(path);
    }
}

void PathMonitor::schedulePoll() {
    std::shared_ptr<DispatchQueue> queue;
    {
        std::lock_guard lock(m_mutex);
        // A poll interval of zero or less turns polling off; each poll arms the next one, so
        // cancel() ends the chain at its next turn.
        if (m_cancelled || m_pollInterval <= 0) {
            return;
        }
        queue = m_queue;
    }
    queue->asyncAfter(m_pollInterval, bindWeak(shared_from_this(), [](PathMonitor& monitor) {
                          monitor.check(false);
                          monitor.schedulePoll();
                      }));
}

}  // namespace platform
