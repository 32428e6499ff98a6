#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

// The kind of device the interface is laid out for. A device that cannot tell reports Unspecified;
// callers then treat it as a phone.
enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

// Location authorization, with the platform's raw values.
enum class LocationAuthorizationStatus {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

// Photo-library authorization, with the platform's raw values.
enum class PhotoAuthorizationStatus {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3,
    Limited = 4
};

// How the network is reached: Auto reads the machine's real state; the others force an answer.
enum class NetworkMode { Auto, WiFi, Cellular, None };

struct DeviceProfileResult;

// Everything the layer reports about "the device" that a desktop does not have or cannot tell: the
// screen, the system's names and versions, battery, telephony, network mode, location and the photo
// library's authorization. One profile is current per process; the application's entry chooses it
// (a named profile, optionally overridden from a JSON file), tests set their own.
//
// Facilities that Linux has are read for real by their own classes (PowerSupply, NetworkProbe); the
// profile only supplies what they cannot find out, or forces an answer.
struct DeviceProfile {
    struct Screen {
        Size bounds;        // points, portrait
        Float scale { 1 };  // pixels per point
        Size nativeBounds;  // pixels, portrait
        EdgeInsets safeAreaInsets;
        Float statusBarHeight { 0 };
        bool operator==(const Screen&) const = default;
    };

    struct Battery {
        // 0..1, or -1 when the level is unknown.
        float level { -1 };
        // The platform reports a level only while monitoring is on (otherwise -1).
        bool monitoringEnabled { false };
        // True: `level` is reported even on a machine that has a real battery.
        bool simulated { false };
        bool operator==(const Battery&) const = default;
    };

    // One cellular service (a SIM): its identifier, its current radio access technology spelled as
    // the platform's constant (for example "CTRadioAccessTechnologyLTE"), and its carrier's name.
    struct TelephonyService {
        std::string identifier;
        std::string radioAccessTechnology;
        std::optional<std::string> carrierName;
        bool operator==(const TelephonyService&) const = default;
    };

    struct Coordinate {
        double latitude { 0 };
        double longitude { 0 };
        bool operator==(const Coordinate&) const = default;
    };

    struct Placemark {
        std::optional<std::string> locality;
        std::optional<std::string> administrativeArea;
        std::optional<std::string> country;
        bool operator==(const Placemark&) const = default;
    };

    struct Location {
        LocationAuthorizationStatus authorization { LocationAuthorizationStatus::NotDetermined };
        bool servicesEnabled { true };
        // The fix a location manager reports once updates started; none: no fix.
        std::optional<Coordinate> coordinate;
        // Seconds from starting updates until the fix arrives (run-loop clock).
        double fixDelay { 0.25 };
        // Forced answers of reverse geocoding, in place of the gazetteer: an error description (as
        // when the geocoder cannot be reached), or else these placemarks when any are given.
        std::optional<std::string> geocodeError;
        std::vector<Placemark> placemarks;
        bool operator==(const Location&) const = default;
    };

    struct PhotoLibrary {
        PhotoAuthorizationStatus authorization { PhotoAuthorizationStatus::NotDetermined };
        // What successive authorization requests answer, in order (the last one repeats), when no
        // window of the application is on screen to ask in.
        std::vector<PhotoAuthorizationStatus> requestAnswers { PhotoAuthorizationStatus::Authorized };
        // The device's photo-library folder; none: the platform's default (see PhotoLibrary).
        std::optional<std::string> folder;
        bool operator==(const PhotoLibrary&) const = default;
    };

    std::string profileName;
    UserInterfaceIdiom idiom { UserInterfaceIdiom::Phone };
    Screen screen;
    std::string systemName { "iOS" };
    std::string systemVersion { "16.4" };
    std::string deviceName;  // the user-facing name
    std::string model;       // "iPhone", "iPad"
    std::string machine;     // the hardware model identifier ("hw.machine")
    std::string localeIdentifier { "en_US" };
    std::vector<std::string> preferredLanguages { "en-US" };
    Battery battery;
    std::vector<TelephonyService> telephonyServices;
    NetworkMode networkMode { NetworkMode::Auto };
    Location location;
    PhotoLibrary photoLibrary;

    bool operator==(const DeviceProfile&) const = default;

    // Whether systemVersion is at least major.minor (missing components count as 0).
    bool isOSVersionAtLeast(int major, int minor) const;

    // A profile, or what went wrong (a message naming the file and the field).
    using LoadResult = DeviceProfileResult;

    // The named profiles: "iphone" (the default), "iphone-se", "iphone-max", "ipad".
    static std::optional<DeviceProfile> named(std::string_view name);
    static std::vector<std::string> profileNames();
    static constexpr std::string_view defaultName { "iphone" };

    // `base` with the fields that the JSON text sets replaced. Any subset of fields may be given;
    // an unknown field, a value of the wrong type or out of range is an error naming the field.
    // The keys are the member names above ({"screen": {"bounds": {"height": 800}}, "battery":
    // {"level": 0.37}}); objects merge member by member, arrays replace, null clears an optional
    // value; enumerations are spelled as toString() answers ("pad", "authorizedWhenInUse", "wifi").
    static LoadResult withOverrides(const DeviceProfile& base, std::string_view jsonText);
    // The same, reading the JSON text from a file.
    static LoadResult withOverridesFromFile(const DeviceProfile& base, const std::filesystem::path& file);
    // The named profile (the default when no name is given), then the file's overrides if any.
    static LoadResult load(const std::optional<std::string>& name,
                           const std::optional<std::filesystem::path>& file);

    // The process's current profile (a copy; safe from any thread). Starts as the default profile.
    static DeviceProfile current();
    // Replaces the current profile and tells the observers.
    static void setCurrent(DeviceProfile profile);
    // Changes the current profile in place, atomically with respect to other changes, and tells the
    // observers (for example to switch battery monitoring on). `change` runs under the profile's lock
    // and must not call back into DeviceProfile.
    static void update(const std::function<void(DeviceProfile&)>& change);

    // Observers of changes to the current profile; called on the thread that made the change, after
    // it took effect. Changes made at once on several threads may reach an observer out of order, so
    // an observer that needs the latest profile reads current(). Answers a token for removeObserver.
    using ObserverId = std::uint64_t;
    static ObserverId addObserver(std::function<void(const DeviceProfile&)> observer);
    static void removeObserver(ObserverId id);
};

struct DeviceProfileResult {
    std::optional<DeviceProfile> profile;
    std::string error;
    explicit operator bool() const { return profile.has_value(); }
};

std::string_view toString(UserInterfaceIdiom idiom);
std::string_view toString(LocationAuthorizationStatus status);
std::string_view toString(PhotoAuthorizationStatus status);
std::string_view toString(NetworkMode mode);

}  // namespace platform
