/*
 * Simulates location fixes from the current device profile. startUpdatingLocation schedules one
 * delayed fix on the main run loop, and deliverFix copies the profile's coordinate into the
 * manager. stopUpdatingLocation or destruction cancels a fix still pending. Each start gives at
 * most one fix, because a start while updating does nothing.
 */
#include "platform/location/LocationManager.h"

namespace platform {

std::shared_ptr<LocationManager> LocationManager::create() {
    return std::shared_ptr<LocationManager>(new LocationManager());
}

LocationManager::~LocationManager() {
    if (m_pendingFix) {
        RunLoop::main().cancel(*m_pendingFix);
    }
}

LocationAuthorizationStatus LocationManager::authorizationStatus() const {
    return classAuthorizationStatus();
}

LocationAuthorizationStatus LocationManager::classAuthorizationStatus() {
    return DeviceProfile::current().location.authorization;
}

bool LocationManager::locationServicesEnabled() {
    return DeviceProfile::current().location.servicesEnabled;
}

void LocationManager::startUpdatingLocation() {
    assertMainThread();
    if (m_updating) {
        return;
    }
    m_updating = true;
    const double delay = DeviceProfile::current().location.fixDelay;
    m_pendingFix =
        RunLoop::main().postDelayed(delay, bindWeak(shared_from_this(), [](LocationManager& manager) {
                                        manager.m_pendingFix.reset();
                                        manager.deliverFix();
                                    }));
}

void LocationManager::stopUpdatingLocation() {
    assertMainThread();
    m_updating = false;
    if (m_pendingFix) {
        RunLoop::main().cancel(*m_pendingFix);
        m_pendingFix.reset();
    }
}

void LocationManager::deliverFix() {
    if (!m_updating) {
        return;
    }
    const auto location = DeviceProfile::current().location;
    // Authorization and services are read at delivery, not at start, so a profile change during
    // the delay decides the outcome; a refused fix keeps the previous location.
    if (location.authorization != LocationAuthorizationStatus::AuthorizedAlways &&
        location.authorization != LocationAuthorizationStatus::AuthorizedWhenInUse) {
        return;
    }
    if (!location.servicesEnabled || !location.coordinate) {
        return;
    }
    m_location = Location { location.coordinate->latitude, location.coordinate->longitude };
}

}  // namespace platform
