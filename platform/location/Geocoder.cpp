/*
 * Answers reverse-geocoding requests. lookUp takes the profile's forced error first, then its
 * forced placemarks, then the gazetteer's nearest city. reverseGeocodeLocation runs lookUp on the
 * global queue and posts the answer to the main run loop.
 */
#include "platform/location/Geocoder.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/location/Gazetteer.h"

namespace platform {

std::shared_ptr<Geocoder> Geocoder::create() {
    return std::shared_ptr<Geocoder>(new Geocoder());
}

std::pair<std::vector<Placemark>, std::optional<Error>> Geocoder::lookUp(
    const DeviceProfile::Location& profile,
    Location location) {
    if (profile.geocodeError) {
        return { {}, Error { kErrorDomain, kNotReachable, *profile.geocodeError, {} } };
    }
    if (!profile.placemarks.empty()) {
        return { profile.placemarks, std::nullopt };
    }
    auto city = Gazetteer::shared().nearest(location);
    if (!city) {
        return { {}, Error { kErrorDomain, kNoResult, "No place is known near this position.", {} } };
    }
    return { { Placemark { city->name, city->state, city->country } }, std::nullopt };
}

// The profile is copied into the capture when the call is made, so a change to it during the
// lookup does not affect this answer.
void Geocoder::reverseGeocodeLocation(Location location, Completion completion) {
    // The worker keeps the geocoder alive until the completion has run.
    DispatchQueue::global()->async([self = shared_from_this(), profile = DeviceProfile::current().location,
                                    location, completion = std::move(completion)]() mutable {
        auto answer = lookUp(profile, location);
        RunLoop::main().post(
            [self, answer = std::move(answer), completion = std::move(completion)]() mutable {
                // An empty completion is allowed; the answer is then dropped.
                if (completion) {
                    completion(std::move(answer.first), std::move(answer.second));
                }
            });
    });
}

}  // namespace platform
