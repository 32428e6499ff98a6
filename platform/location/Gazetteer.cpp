/*
 * Loads every city from the geonames library into a vector sorted by latitude, built once through
 * the function-local static in shared(). nearest narrows the candidates by binary search to a band
 * of latitude as wide as the search radius, then keeps the closest by the haversine formula.
 * nearestByScan applies the same test to every city, in the same order.
 */
#include "platform/location/Gazetteer.h"

#include <geonames.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr double kEarthRadiusKm = 6371.0088;
// About 111.2 km per degree: 6371.0088 × π / 180.
constexpr double kKmPerDegreeOfLatitude = kEarthRadiusKm * std::numbers::pi / 180;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

std::string text(const char* value) {
    return value ? std::string(value) : std::string();
}

}  // namespace

const Gazetteer& Gazetteer::shared() {
    static const Gazetteer gazetteer;
    return gazetteer;
}

Gazetteer::Gazetteer() {
    const int count = geonames_get_n_cities();
    // A negative count leaves the vector unreserved, and the loop below never runs.
    m_cities.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (int index = 0; index < count; ++index) {
        GeonamesCity* city = geonames_get_city(index);
        if (!city) {
            continue;
        }
        m_cities.push_back(
            City { text(geonames_city_get_name(city)), text(geonames_city_get_state(city)),
                   text(geonames_city_get_country(city)),
                   Location { geonames_city_get_latitude(city), geonames_city_get_longitude(city) } });
        // text() has copied the strings, so the City keeps no pointer into the freed record.
        geonames_city_free(city);
    }
    std::sort(m_cities.begin(), m_cities.end(),
              [](const City& a, const City& b) { return a.location.latitude < b.location.latitude; });
}

double Gazetteer::distanceKm(Location a, Location b) {
    const double dLat = radians(b.latitude - a.latitude);
    const double dLon = radians(b.longitude - a.longitude);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(radians(a.latitude)) *
                                                                   std::cos(radians(b.latitude)) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    // min keeps rounding from pushing sqrt(h) above 1, where asin has no real result.
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(h)));
}

std::optional<Gazetteer::City> Gazetteer::nearest(Location position, double maximumKm) const {
    // A city farther than maximumKm in latitude alone is farther than maximumKm.
    const double band = maximumKm / kKmPerDegreeOfLatitude;
    auto first =
        std::lower_bound(m_cities.begin(), m_cities.end(), position.latitude - band,
                         [](const City& city, double latitude) { return city.location.latitude < latitude; });
    const City* best = nullptr;
    double bestKm = maximumKm;
    for (auto it = first; it != m_cities.end() && it->location.latitude <= position.latitude + band; ++it) {
        const double km = distanceKm(position, it->location);
        // With <=, a city exactly maximumKm away counts, and on a tie the city later in latitude
        // order wins.
        if (km <= bestKm) {
            bestKm = km;
            best = &*it;
        }
    }
    return best ? std::optional<City>(*best) : std::nullopt;
}

std::optional<Gazetteer::City> Gazetteer::nearestByScan(Location position, double maximumKm) const {
    const City* best = nullptr;
    double bestKm = maximumKm;
    for (const auto& city : m_cities) {
        const double km = distanceKm(position, city.location);
        if (km <= bestKm) {
            bestKm = km;
            best = &city;
        }
    }
    return best ? std::optional<City>(*best) : std::nullopt;
}

}  // namespace platform
