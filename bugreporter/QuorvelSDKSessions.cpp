// The facade's usage sessions: the life-cycle handlers and the location lookup that fills a session
// start. Everything here runs on the main thread.

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/service/QuorvelAPIServices.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/location/Geocoder.h"
#include "platform/location/LocationManager.h"

namespace quorvel {

namespace {

// How long a location manager gets to find a fix before its position is geocoded.
constexpr platform::TimeInterval kFixWait = 1.0;

}  // namespace

void QuorvelSDK::applicationDidBecomeActive() {
    if (!m_storage->applicationRecord()) {
        return;
    }
    getLocationDetails([self = shared_from_this()](const std::optional<QuorvelLocationDetails>& details) {
        self->startSessionWithLocation(details);
    });
}

void QuorvelSDK::applicationWillResignActive() {
    endCurrentSession();
}

void QuorvelSDK::applicationWillTerminate() {
    endCurrentSession();
}

void QuorvelSDK::endCurrentSession() {
    if (!m_storage->applicationRecord()) {
        return;
    }
    QuorvelAPIServices::sharedInstance()->endSession();
}

void QuorvelSDK::startSessionWithLocation(const std::optional<QuorvelLocationDetails>& details) {
    QuorvelAPIServices::sharedInstance()->startSession(details.value_or(QuorvelLocationDetails {}));
}

void QuorvelSDK::getLocationDetails(LocationCompletion completion) {
    // The queued lookup keeps the facade alive, as the main queue retains what it runs.
    platform::DispatchQueue::main()->async(
        [self = shared_from_this(), completion = std::move(completion)]() mutable {
            self->fetchLocationDetails(std::move(completion));
        });
}

void QuorvelSDK::fetchLocationDetails(LocationCompletion completion) {
    platform::assertMainThread();
    auto manager = platform::LocationManager::create();
    if (!isLocationAuthorized(*manager) || !platform::LocationManager::locationServicesEnabled()) {
        completion(std::nullopt);
        return;
    }
    manager->startUpdatingLocation();
    // The delayed step keeps the manager (and its updates) alive until the geocoding has completed.
    platform::DispatchQueue::main()->asyncAfter(
        kFixWait, [self = shared_from_this(), manager, completion = std::move(completion)]() mutable {
            self->reverseGeocode(manager, std::move(completion));
        });
}

bool QuorvelSDK::isLocationAuthorized(const platform::LocationManager& manager) {
    const auto status = platform::DeviceProfile::current().isOSVersionAtLeast(14, 0)
                            ? manager.authorizationStatus()
                            : platform::LocationManager::classAuthorizationStatus();
    return status == platform::LocationAuthorizationStatus::AuthorizedAlways ||
           status == platform::LocationAuthorizationStatus::AuthorizedWhenInUse;
}

void QuorvelSDK::reverseGeocode(std::shared_ptr<platform::LocationManager> manager,
                                LocationCompletion completion) {
    auto geocoder = platform::Geocoder::create();
    const auto location = manager->location().value_or(platform::Location {});
    geocoder->reverseGeocodeLocation(
        location, [manager, completion = std::move(completion)](std::vector<platform::Placemark> placemarks,
                                                                std::optional<platform::Error> error) {
            QuorvelLocationDetails details;
            // The coordinates are the manager's last fix now, not those of the geocoded position.
            if (const auto& last = manager->location()) {
                details.lat = last->latitude;
                details.long_ = last->longitude;
            }
            if (error) {
                QuorvelUtils::sharedInstance()->printLog(error->localizedDescription);
            } else {
                const auto* first = placemarks.empty() ? nullptr : &placemarks.front();
                details.city = first ? first->locality.value_or("") : "";
                details.state = first ? first->administrativeArea.value_or("") : "";
                details.country = first ? first->country.value_or("") : "";
            }
            completion(details);
        });
}

}  // namespace quorvel
