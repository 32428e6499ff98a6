// Reading a device profile's overrides from JSON: every field is optional, objects merge into the
// base profile field by field, arrays and plain values replace. Anything the profile does not know is
// rejected with a message that names the field, so that a typing error in a profile file is not
// silently ignored.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/device/DeviceProfile.h"

namespace platform {

namespace {

// One to three dot-separated groups of decimal digits: "16", "16.4", "14.0.1".
bool isVersionText(const std::string& text) {
    int groups = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && digits > 0) {
            ++groups;
            digits = 0;
        } else {
            return false;
        }
    }
    return digits > 0 && groups <= 2;
}

using Json = nlohmann::json;

// Pairs a JSON spelling with its enumeration value. oneOf searches these tables in order.
template <typename Enum>
struct EnumName {
    std::string_view name;
    Enum value;
};

// Spellings are matched case-sensitively and equal the toString() answers, so any spelling
// toString() produces is accepted here.
constexpr EnumName<UserInterfaceIdiom> kIdioms[] {
    { "phone", UserInterfaceIdiom::Phone },
    { "pad", UserInterfaceIdiom::Pad },
    { "unspecified", UserInterfaceIdiom::Unspecified },
};

constexpr EnumName<LocationAuthorizationStatus> kLocationStatuses[] {
    { "notDetermined", LocationAuthorizationStatus::NotDetermined },
    { "restricted", LocationAuthorizationStatus::Restricted },
    { "denied", LocationAuthorizationStatus::Denied },
    { "authorizedAlways", LocationAuthorizationStatus::AuthorizedAlways },
    { "authorizedWhenInUse", LocationAuthorizationStatus::AuthorizedWhenInUse },
};

constexpr EnumName<PhotoAuthorizationStatus> kPhotoStatuses[] {
    { "notDetermined", PhotoAuthorizationStatus::NotDetermined },
    { "restricted", PhotoAuthorizationStatus::Restricted },
    { "denied", PhotoAuthorizationStatus::Denied },
    { "authorized", PhotoAuthorizationStatus::Authorized },
    { "limited", PhotoAuthorizationStatus::Limited },
};

constexpr EnumName<NetworkMode> kNetworkModes[] {
    { "auto", NetworkMode::Auto },
    { "wifi", NetworkMode::WiFi },
    { "cellular", NetworkMode::Cellular },
    { "none", NetworkMode::None },
};

// Reads JSON values into profile fields; the first problem is kept in `error` and every reader then
// answers false.
class Reader {
public:
    // Set by fail(), failTop() or object(). withOverrides returns it as the load error when
    // readProfile answers false.
    std::string error;

    bool fail(const std::string& field, const std::string& problem) {
        // Produces, for example, field "battery.level" must be between -1 and 1. It always answers
        // false, so a reader can return it directly.
        error = "field \"" + field + "\" " + problem;
        return false;
    }

    // `value` must be an object whose keys are all among `known`.
    bool object(const Json& value, const std::string& field, std::initializer_list<std::string_view> known) {
        // An empty field means the whole document, which gets its own message since there is no
        // field to name.
        if (!value.is_object()) {
            return field.empty() ? failTop() : fail(field, "must be an object");
        }
        // Only key names are checked here; each caller decides which keys are required. A misspelt
        // "bound" under screen fails with unknown field "screen.bound" and the list of allowed
        // keys.
        for (const auto& [key, unused] : value.items()) {
            bool isKnown = false;
            for (auto k : known) {
                isKnown = isKnown || k == key;
            }
            if (!isKnown) {
                std::string list;
                for (auto k : known) {
                    list += (list.empty() ? "" : ", ") + std::string(k);
                }
                error = "unknown field \"" + join(field, key) + "\" (known fields here: " + list + ")";
                return false;
            }
        }
        return true;
    }

    bool number(const Json& value, const std::string& field, double& out, double min, double max) {
        // JSON integers pass too and are read as double.
        if (!value.is_number()) {
            return fail(field, "must be a number");
        }
        double v = value.get<double>();
        // Written as a negated conjunction, so a value that compares false against either bound is
        // rejected. On failure `out` keeps its previous value.
        if (!(v >= min && v <= max)) {
            return fail(field, "must be between " + format(min) + " and " + format(max));
        }
        out = v;
        return true;
    }

    bool text(const Json& value, const std::string& field, std::string& out) {
        if (!value.is_string()) {
            return fail(field, "must be a string");
        }
        out = value.get<std::string>();
        return true;
    }

    // A string, or null for none.
    bool optionalText(const Json& value, const std::string& field, std::optional<std::string>& out) {
        if (value.is_null()) {
            out.reset();
            return true;
        }
        // When the value is neither null nor a string, text() sets its message first and fail()
        // then replaces it with the wider one.
        std::string s;
        if (!text(value, field, s)) {
            return fail(field, "must be a string or null");
        }
        out = std::move(s);
        return true;
    }

    bool boolean(const Json& value, const std::string& field, bool& out) {
        if (!value.is_boolean()) {
            return fail(field, "must be true or false");
        }
        out = value.get<bool>();
        return true;
    }

    template <typename Enum, std::size_t N>
    bool oneOf(const Json& value, const std::string& field, const EnumName<Enum> (&names)[N], Enum& out) {
        // A non-string and an unknown spelling fail alike, with every accepted spelling listed,
        // for example must be one of "phone", "pad", "unspecified".
        if (value.is_string()) {
            auto s = value.get<std::string>();
            for (const auto& n : names) {
                if (n.name == s) {
                    out = n.value;
                    return true;
                }
            }
        }
        std::string list;
        for (const auto& n : names) {
            list += (list.empty() ? "\"" : ", \"") + std::string(n.name) + "\"";
        }
        return fail(field, "must be one of " + list);
    }

    bool size(const Json& value, const std::string& field, Size& out) {
        // Starts from the current size, so one member can be given alone: 390×844 with {"height":
        // 800} becomes 390×800. `out` is assigned only after both members pass.
        double width = out.width;
        double height = out.height;
        if (!object(value, field, { "width", "height" }) ||
            (value.contains("width") &&
             !number(value["width"], join(field, "width"), width, 0, kMaxLength)) ||
            (value.contains("height") &&
             !number(value["height"], join(field, "height"), height, 0, kMaxLength))) {
            return false;
        }
        out = { width, height };
        return true;
    }

    bool insets(const Json& value, const std::string& field, EdgeInsets& out) {
        if (!object(value, field, { "top", "left", "bottom", "right" })) {
            return false;
        }
        // Unlike size(), each inset is written into `out` as it passes, so a failure on "bottom"
        // leaves "top" already changed. withOverrides drops the whole copy on any failure, so no
        // caller sees that.
        for (auto [key, member] :
             { std::pair { "top", &out.top }, std::pair { "left", &out.left },
               std::pair { "bottom", &out.bottom }, std::pair { "right", &out.right } }) {
            if (value.contains(key) && !number(value[key], join(field, key), *member, 0, kMaxLength)) {
                return false;
            }
        }
        return true;
    }

    static std::string join(const std::string& field, std::string_view key) {
        // join("", "screen") is "screen"; join("screen", "bounds") is "screen.bounds".
        return field.empty() ? std::string(key) : field + "." + std::string(key);
    }

    // Upper limit for every length in points or pixels: sizes, insets and status bar height.
    static constexpr double kMaxLength = 100000;

private:
    bool failTop() {
        error = "a device profile must be a JSON object";
        return false;
    }

    static std::string format(double v) {
        // Default stream formatting, so the limits print as "100000", "-90" or "0.5".
        std::ostringstream out;
        out << v;
        return out.str();
    }
};

bool readScreen(Reader& r, const Json& v, DeviceProfile::Screen& screen) {
    if (!r.object(v, "screen", { "bounds", "scale", "nativeBounds", "safeAreaInsets", "statusBarHeight" })) {
        return false;
    }
    // nativeBounds is not recomputed from bounds and scale, so changing only scale leaves the
    // pixel size as the base had it.
    if (v.contains("bounds") && !r.size(v["bounds"], "screen.bounds", screen.bounds)) {
        return false;
    }
    // Scale must lie between 1 and 10 pixels per point.
    if (v.contains("scale") && !r.number(v["scale"], "screen.scale", screen.scale, 1, 10)) {
        return false;
    }
    if (v.contains("nativeBounds") &&
        !r.size(v["nativeBounds"], "screen.nativeBounds", screen.nativeBounds)) {
        return false;
    }
    if (v.contains("safeAreaInsets") &&
        !r.insets(v["safeAreaInsets"], "screen.safeAreaInsets", screen.safeAreaInsets)) {
        return false;
    }
    // statusBarHeight is read independently of safeAreaInsets.top, though phone() starts them
    // equal.
    return !v.contains("statusBarHeight") || r.number(v["statusBarHeight"], "screen.statusBarHeight",
                                                      screen.statusBarHeight, 0, Reader::kMaxLength);
}

bool readBattery(Reader& r, const Json& v, DeviceProfile::Battery& battery) {
    if (!r.object(v, "battery", { "level", "monitoringEnabled", "simulated" })) {
        return false;
    }
    if (v.contains("level")) {
        double level = 0;
        // The range -1..1 still admits values such as -0.5. The next check keeps only -1 among the
        // negatives, as the unknown marker.
        if (!r.number(v["level"], "battery.level", level, -1, 1)) {
            return false;
        }
        if (level < 0 && level != -1) {
            return r.fail("battery.level", "must be between 0 and 1, or -1 for unknown");
        }
        battery.level = static_cast<float>(level);
    }
    // Both flags are optional; && stops at the first one that fails.
    return (!v.contains("monitoringEnabled") ||
            r.boolean(v["monitoringEnabled"], "battery.monitoringEnabled", battery.monitoringEnabled)) &&
           (!v.contains("simulated") || r.boolean(v["simulated"], "battery.simulated", battery.simulated));
}

bool readTelephony(Reader& r, const Json& v, std::vector<DeviceProfile::TelephonyService>& services) {
    if (!v.is_array()) {
        return r.fail("telephonyServices", "must be an array");
    }
    // Services are collected into a local list and replace the old ones only when every item
    // passes. An empty array clears every service, leaving a device with no cellular service.
    std::vector<DeviceProfile::TelephonyService> read;
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::string field = "telephonyServices[" + std::to_string(i) + "]";
        const Json& item = v[i];
        DeviceProfile::TelephonyService service;
        if (!r.object(item, field, { "identifier", "radioAccessTechnology", "carrierName" })) {
            return false;
        }
        // identifier and radioAccessTechnology are required in each item. carrierName may be
        // absent or null, and both leave it empty.
        if (!item.contains("identifier") || !item.contains("radioAccessTechnology")) {
            return r.fail(field, "needs \"identifier\" and \"radioAccessTechnology\"");
        }
        if (!r.text(item["identifier"], field + ".identifier", service.identifier) ||
            !r.text(item["radioAccessTechnology"], field + ".radioAccessTechnology",
                    service.radioAccessTechnology) ||
            (item.contains("carrierName") &&
             !r.optionalText(item["carrierName"], field + ".carrierName", service.carrierName))) {
            return false;
        }
        read.push_back(std::move(service));
    }
    services = std::move(read);
    return true;
}

bool readLocation(Reader& r, const Json& v, DeviceProfile::Location& location) {
    if (!r.object(
            v, "location",
            { "authorization", "servicesEnabled", "coordinate", "fixDelay", "geocodeError", "placemarks" })) {
        return false;
    }
    if (v.contains("authorization") &&
        !r.oneOf(v["authorization"], "location.authorization", kLocationStatuses, location.authorization)) {
        return false;
    }
    if (v.contains("servicesEnabled") &&
        !r.boolean(v["servicesEnabled"], "location.servicesEnabled", location.servicesEnabled)) {
        return false;
    }
    // null clears the fix. An object must give both latitude and longitude and builds a fresh
    // Coordinate rather than merging into the current one.
    if (v.contains("coordinate")) {
        const Json& c = v["coordinate"];
        if (c.is_null()) {
            location.coordinate.reset();
        } else {
            DeviceProfile::Coordinate coordinate;
            if (!r.object(c, "location.coordinate", { "latitude", "longitude" })) {
                return false;
            }
            if (!c.contains("latitude") || !c.contains("longitude")) {
                return r.fail("location.coordinate",
                              "needs \"latitude\" and \"longitude\" (or null for no fix)");
            }
            // Latitude must lie in -90..90 and longitude in -180..180, in degrees.
            if (!r.number(c["latitude"], "location.coordinate.latitude", coordinate.latitude, -90, 90) ||
                !r.number(c["longitude"], "location.coordinate.longitude", coordinate.longitude, -180, 180)) {
                return false;
            }
            location.coordinate = coordinate;
        }
    }
    // fixDelay is in seconds, from 0 up to one hour.
    if (v.contains("fixDelay") && !r.number(v["fixDelay"], "location.fixDelay", location.fixDelay, 0, 3600)) {
        return false;
    }
    if (v.contains("geocodeError") &&
        !r.optionalText(v["geocodeError"], "location.geocodeError", location.geocodeError)) {
        return false;
    }
    // The placemark list replaces the old one as a whole. Keys missing in an item stay empty, as
    // does a key given as null.
    if (v.contains("placemarks")) {
        const Json& list = v["placemarks"];
        if (!list.is_array()) {
            return r.fail("location.placemarks", "must be an array");
        }
        std::vector<DeviceProfile::Placemark> placemarks;
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::string field = "location.placemarks[" + std::to_string(i) + "]";
            const Json& item = list[i];
            DeviceProfile::Placemark placemark;
            if (!r.object(item, field, { "locality", "administrativeArea", "country" })) {
                return false;
            }
            for (auto [key, member] : { std::pair { "locality", &placemark.locality },
                                        std::pair { "administrativeArea", &placemark.administrativeArea },
                                        std::pair { "country", &placemark.country } }) {
                if (item.contains(key) && !r.optionalText(item[key], Reader::join(field, key), *member)) {
                    return false;
                }
            }
            placemarks.push_back(std::move(placemark));
        }
        location.placemarks = std::move(placemarks);
    }
    return true;
}

bool readPhotoLibrary(Reader& r, const Json& v, DeviceProfile::PhotoLibrary& library) {
    if (!r.object(v, "photoLibrary", { "authorization", "requestAnswers", "folder" })) {
        return false;
    }
    if (v.contains("folder") && !r.optionalText(v["folder"], "photoLibrary.folder", library.folder)) {
        return false;
    }
    if (v.contains("authorization") &&
        !r.oneOf(v["authorization"], "photoLibrary.authorization", kPhotoStatuses, library.authorization)) {
        return false;
    }
    if (v.contains("requestAnswers")) {
        const Json& list = v["requestAnswers"];
        // An empty list is refused, because the last answer repeats for every later request and so
        // at least one must exist.
        if (!list.is_array() || list.empty()) {
            return r.fail("photoLibrary.requestAnswers", "must be a non-empty array");
        }
        // Sized first and filled in place. The library's list changes only after every entry is
        // read.
        std::vector<PhotoAuthorizationStatus> answers(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!r.oneOf(list[i], "photoLibrary.requestAnswers[" + std::to_string(i) + "]", kPhotoStatuses,
                         answers[i])) {
                return false;
            }
        }
        library.requestAnswers = std::move(answers);
    }
    return true;
}

bool readProfile(Reader& r, const Json& v, DeviceProfile& p) {
    // The empty field name makes a non-object document report that a device profile must be a JSON
    // object.
    if (!r.object(v, "",
                  { "profileName", "idiom", "screen", "systemName", "systemVersion", "deviceName", "model",
                    "machine", "localeIdentifier", "preferredLanguages", "battery", "telephonyServices",
                    "networkMode", "location", "photoLibrary" })) {
        return false;
    }
    // The six plain string fields share one loop, and the key doubles as the field name in
    // messages.
    for (auto [key, member] :
         { std::pair { "profileName", &p.profileName }, std::pair { "systemName", &p.systemName },
           std::pair { "deviceName", &p.deviceName }, std::pair { "model", &p.model },
           std::pair { "machine", &p.machine }, std::pair { "localeIdentifier", &p.localeIdentifier } }) {
        if (v.contains(key) && !r.text(v[key], key, *member)) {
            return false;
        }
    }
    if (v.contains("systemVersion")) {
        std::string version;
        if (!r.text(v["systemVersion"], "systemVersion", version)) {
            return false;
        }
        // Checked so that isOSVersionAtLeast finds digit groups in any version set this way:
        // "16.4" and "14.0.1" pass, "16.4 beta" fails.
        if (!isVersionText(version)) {
            return r.fail("systemVersion", "must be a version such as \"16.4\" or \"14.0.1\"");
        }
        p.systemVersion = std::move(version);
    }
    if (v.contains("idiom") && !r.oneOf(v["idiom"], "idiom", kIdioms, p.idiom)) {
        return false;
    }
    if (v.contains("preferredLanguages")) {
        const Json& list = v["preferredLanguages"];
        if (!list.is_array()) {
            return r.fail("preferredLanguages", "must be an array of strings");
        }
        // An empty array is accepted and leaves no preferred language.
        std::vector<std::string> languages(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!r.text(list[i], "preferredLanguages[" + std::to_string(i) + "]", languages[i])) {
                return false;
            }
        }
        p.preferredLanguages = std::move(languages);
    }
    if (v.contains("networkMode") &&
        !r.oneOf(v["networkMode"], "networkMode", kNetworkModes, p.networkMode)) {
        return false;
    }
    // Sections are read after the plain fields, in this fixed order, stopping at the first that
    // fails. The reported problem is therefore the first in this order, not the first in the file.
    return (!v.contains("screen") || readScreen(r, v["screen"], p.screen)) &&
           (!v.contains("battery") || readBattery(r, v["battery"], p.battery)) &&
           (!v.contains("telephonyServices") ||
            readTelephony(r, v["telephonyServices"], p.telephonyServices)) &&
           (!v.contains("location") || readLocation(r, v["location"], p.location)) &&
           (!v.contains("photoLibrary") || readPhotoLibrary(r, v["photoLibrary"], p.photoLibrary));
}

}  // namespace

DeviceProfile::LoadResult DeviceProfile::withOverrides(const DeviceProfile& base, std::string_view jsonText) {
    Json json;
    try {
        // Only syntax errors are caught; an empty text fails here as invalid JSON. "{}" parses to
        // an empty object and yields `base` unchanged.
        json = Json::parse(jsonText);
    } catch (const Json::parse_error& e) {
        return { std::nullopt, std::string("not valid JSON: ") + e.what() };
    }
    // Overrides go into a copy, so `base` is untouched and a failed read returns no half-changed
    // profile.
    DeviceProfile profile = base;
    Reader reader;
    if (!readProfile(reader, json, profile)) {
        return { std::nullopt, reader.error };
    }
    return { std::move(profile), {} };
}

DeviceProfile::LoadResult DeviceProfile::withOverridesFromFile(const DeviceProfile& base,
                                                               const std::filesystem::path& file) {
    // On a failed open, errno gives the reason, for example that no such file exists.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return { std::nullopt, "cannot read device profile " + file.string() + ": " + std::strerror(errno) };
    }
    std::ostringstream text;
    // Streams the whole file into memory. bad() catches a read error, while an empty file goes on
    // to fail as invalid JSON.
    text << in.rdbuf();
    if (in.bad()) {
        return { std::nullopt, "cannot read device profile " + file.string() };
    }
    auto result = withOverrides(base, text.str());
    if (!result) {
        // Puts the path before the reader's or parser's message, for example device profile
        // p.json: field "screen.scale" must be between 1 and 10.
        result.error = "device profile " + file.string() + ": " + result.error;
    }
    return result;
}

}  // namespace platform
