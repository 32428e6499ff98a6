#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/location/Location.h"

namespace platform {

// The offline gazetteer behind reverse geocoding: every city of the system's geonames database
// (cities of 15000 people or more, with state, country and coordinates).
//
// The cities are read and indexed once, on the first lookup (about 24000 of them, sorted by latitude),
// so that a lookup scans only the cities in a narrow band of latitude around the position. Safe from
// any thread: the index is built under a once-only initialisation and never changes afterwards.
class Gazetteer {
public:
    struct City {
        std::string name;
        std::string state;
        std::string country;
        Location location;
    };

    // How far a position may lie from a city for the city to be its place, in kilometres.
    static constexpr double kMaximumDistanceKm = 200;

    static const Gazetteer& shared();

    // The city nearest to `position` within `maximumKm`; none when no city is that close (the open
    // sea, the poles).
    std::optional<City> nearest(Location position, double maximumKm = kMaximumDistanceKm) const;
    // The same by looking at every city (the measure the index is compared with).
    std::optional<City> nearestByScan(Location position, double maximumKm = kMaximumDistanceKm) const;

    std::size_t size() const { return m_cities.size(); }

    // Great-circle distance in kilometres.
    static double distanceKm(Location a, Location b);

    Gazetteer(const Gazetteer&) = delete;
    Gazetteer& operator=(const Gazetteer&) = delete;

private:
    Gazetteer();

    std::vector<City> m_cities;  // sorted by latitude
};

}  // namespace platform
