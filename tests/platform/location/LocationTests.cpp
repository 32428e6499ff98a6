// The location manager fed by the device profile, the gazetteer and the geocoder on top of it.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/location/Gazetteer.h"
#include "platform/location/Geocoder.h"
#include "platform/location/LocationManager.h"

namespace {

using platform::DeviceProfile;
using platform::Location;
using platform::LocationAuthorizationStatus;

// Snapshots the whole device profile before each test and restores it after, so location settings
// and forced geocode errors set here do not reach other tests.
class LocationTests : public ::testing::Test {
protected:
    void SetUp() override { m_saved = DeviceProfile::current(); }
    void TearDown() override { DeviceProfile::setCurrent(m_saved); }
    // Sets the authorization, the coordinate the device reports (nullopt for none) and the delay
    // in seconds before it is reported. setCurrent replaces the profile as a whole, so the current
    // one is copied first to keep every other field.
    void setLocation(LocationAuthorizationStatus status,
                     std::optional<DeviceProfile::Coordinate> fix,
                     double delay) {
        auto profile = DeviceProfile::current();
        profile.location.authorization = status;
        profile.location.coordinate = fix;
        profile.location.fixDelay = delay;
        DeviceProfile::setCurrent(profile);
    }

private:
    DeviceProfile m_saved;
};

TEST_F(LocationTests, TheFixArrivesAfterTheProfilesDelayOnlyWhileUpdatingWithPermission) {
    struct Case {
        const char* name;
        LocationAuthorizationStatus status;
        bool stopBeforeTheFix;
        bool fixed;
    };
    // The position is due 1.5 s after starting. At 1.4 s no case has one. By 1.6 s only the
    // authorized manager that kept updating has it. AuthorizedAlways stopped at 1.4 s gets none,
    // and Denied never does.
    const Case cases[] = {
        { "authorized", LocationAuthorizationStatus::AuthorizedWhenInUse, false, true },
        { "stopped first", LocationAuthorizationStatus::AuthorizedAlways, true, false },
        { "denied", LocationAuthorizationStatus::Denied, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLocation(c.status, DeviceProfile::Coordinate { 51.5, -0.12 }, 1.5);
        // A new manager for each case, so no position from an earlier case carries over.
        auto manager = platform::LocationManager::create();
        manager->startUpdatingLocation();
        // Advancing the main run loop by 1.4 s and then 0.2 s lands on either side of the 1.5 s
        // delay.
        platform::RunLoop::main().advance(1.4);
        EXPECT_FALSE(manager->location());
        if (c.stopBeforeTheFix) {
            manager->stopUpdatingLocation();
        }
        platform::RunLoop::main().advance(0.2);
        EXPECT_EQ(manager->location().has_value(), c.fixed);
        if (c.fixed) {
            EXPECT_EQ(*manager->location(), (Location { 51.5, -0.12 }));
        }
    }
}

TEST_F(LocationTests, TheGazetteerNamesTheNearestCityOrNothingFarFromAny) {
    const auto& gazetteer = platform::Gazetteer::shared();
    // The shared gazetteer holds more than 20000 cities.
    EXPECT_GT(gazetteer.size(), 20000u);
    struct Case {
        Location position;
        const char* city;  // empty: no place
        const char* country;
    };
    // (0, 0) and (-60, -40) lie in open ocean far from every city, so nearest gives nothing there
    // rather than some distant match.
    const Case cases[] = {
        { { 48.8566, 2.3522 }, "Paris", "France" },
        { { 35.6895, 139.6917 }, "Tokyo", "Japan" },
        { { 0, 0 }, "", "" },
        { { -60, -40 }, "", "" },
    };
    for (const auto& c : cases) {
        auto city = gazetteer.nearest(c.position);
        // A missing city compares as the empty string, matching the empty expectations.
        EXPECT_EQ(city ? city->name : "", c.city);
        EXPECT_EQ(city ? city->country : "", c.country);
    }
    // The index finds what looking at every city finds, across the globe.
    for (double lat = -80; lat <= 80; lat += 7.3) {
        for (double lon = -180; lon <= 180; lon += 11.9) {
            const auto indexed = gazetteer.nearest({ lat, lon });
            const auto scanned = gazetteer.nearestByScan({ lat, lon });
            // ASSERT stops at the first point where only one lookup finds a city, since the
            // location check after it needs both.
            ASSERT_EQ(indexed.has_value(), scanned.has_value()) << lat << "," << lon;
            if (indexed) {
                // Locations are compared, not names, so two cities at the same position would not
                // count as a mismatch.
                EXPECT_EQ(indexed->location, scanned->location) << lat << "," << lon;
            }
        }
    }
}

TEST_F(LocationTests, TheGeocoderCompletesOnTheMainThreadWithAPlaceOrAnError) {
    struct Case {
        const char* name;
        Location position;
        std::optional<std::string> forcedError;
        const char* locality;
        long code;
        const char* description;
    };
    // The cases are a found place, a position with no place near it (kNoResult), and an error
    // forced through the profile (kNotReachable), whose text becomes the error's description.
    const Case cases[] = {
        { "a city", { 52.52, 13.405 }, std::nullopt, "Berlin", 0, "" },
        { "the open sea",
          { 0, 0 },
          std::nullopt,
          "",
          platform::Geocoder::kNoResult,
          "No place is known near this position." },
        { "not reachable",
          { 52.52, 13.405 },
          "The geocoder could not be reached.",
          "",
          platform::Geocoder::kNotReachable,
          "The geocoder could not be reached." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = DeviceProfile::current();
        // nullopt clears the error forced by the previous case; the fixture restores the profile
        // at the end.
        profile.location.geocodeError = c.forcedError;
        DeviceProfile::setCurrent(profile);
        bool done = false;
        bool onMain = false;
        std::vector<platform::Placemark> placemarks;
        std::optional<platform::Error> error;
        platform::Geocoder::create()->reverseGeocodeLocation(
            c.position, [&](std::vector<platform::Placemark> found, std::optional<platform::Error> failure) {
                done = true;
                // Records whether the completion ran on the main thread, which the test requires.
                onMain = platform::RunLoop::main().isCurrentThreadMain();
                placemarks = std::move(found);
                error = std::move(failure);
            });
        // Runs the main loop until the completion has run, for up to 10 s. A false return means it
        // never came, and the case stops.
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(10)));
        EXPECT_TRUE(onMain);
        // Only the first placemark's locality is checked. An empty list or a missing locality
        // reads as "".
        EXPECT_EQ(placemarks.empty() ? "" : placemarks.front().locality.value_or(""), c.locality);
        // No error reads as code 0 with an empty description.
        EXPECT_EQ(error ? error->code : 0, c.code);
        EXPECT_EQ(error ? error->localizedDescription : "", c.description);
        if (error) {
            EXPECT_EQ(error->domain, platform::Geocoder::kErrorDomain);
        }
    }
}

}  // namespace
