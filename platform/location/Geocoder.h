#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/location/Location.h"
#include "platform/net/Error.h"

namespace platform {

using Placemark = DeviceProfile::Placemark;

// Reverse geocoding, offline: the place of a position is the nearest city of the gazetteer (its
// name as locality, its state as administrative area, its country), when one lies within
// Gazetteer::kMaximumDistanceKm. A position far from every city gives the error noResult.
//
// The device profile can force the answer (an error description, or its own placemarks), as when the
// geocoder could not be reached. The lookup runs on a worker thread; the completion always runs on the
// main thread, once, and the geocoder keeps itself alive until then.
class Geocoder : public std::enable_shared_from_this<Geocoder> {
public:
    using Completion = std::function<void(std::vector<Placemark> placemarks, std::optional<Error> error)>;

    static constexpr const char* kErrorDomain = "app.lumaro.platform.geocoder";
    // The codes of the geocoder's errors.
    static constexpr int kNoResult = 1;
    static constexpr int kNotReachable = 2;

    static std::shared_ptr<Geocoder> create();

    void reverseGeocodeLocation(Location location, Completion completion);

    // The answer for `location` with the profile's forced answers, computed on the calling thread.
    static std::pair<std::vector<Placemark>, std::optional<Error>> lookUp(
        const DeviceProfile::Location& profile,
        Location location);

    Geocoder(const Geocoder&) = delete;
    Geocoder& operator=(const Geocoder&) = delete;

private:
    Geocoder() = default;
};

}  // namespace platform
