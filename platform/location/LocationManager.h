#pragma once

#include <memory>
#include <optional>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/location/Location.h"

namespace platform {

// The device's position, as the simulated GPS of the device profile gives it: the authorization the
// application holds, whether location services are on, and the position a fix reports.
//
// startUpdatingLocation() asks for a fix: after the profile's fix delay (run-loop clock, so tests
// decide when it arrives) the manager's location becomes the profile's position, when the profile
// has one and updates are still on. The manager never asks the user for permission. Main thread only;
// a pending fix holds the manager weakly.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create();

    // The application's authorization, read from the current profile at each call.
    LocationAuthorizationStatus authorizationStatus() const;
    // The same, without a manager (the class-level answer of older OS versions).
    static LocationAuthorizationStatus classAuthorizationStatus();
    // Whether location services are on for the device.
    static bool locationServicesEnabled();

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return m_updating; }

    // The last fix; none until one has arrived.
    const std::optional<Location>& location() const { return m_location; }

    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

private:
    LocationManager() = default;
    void deliverFix();

    bool m_updating { false };
    std::optional<RunLoop::TimerId> m_pendingFix;
    std::optional<Location> m_location;
};

}  // namespace platform
