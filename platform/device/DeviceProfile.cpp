/*
 * Defines the built-in device profiles and keeps the one profile that is current for the whole
 * process, together with the callbacks that watch it. namedProfiles builds a table of four
 * profiles once, from phone() and pad(). named() and profileNames() read that table, and load()
 * picks a name (or the default) and then applies a JSON file through withOverridesFromFile. The
 * current profile sits in a CurrentState that is never freed and is guarded by one mutex, while
 * observers sit in a map guarded by a second mutex. update() changes the profile under the first
 * lock, copies the result and notifies observers with no lock held.
 */
#include "platform/device/DeviceProfile.h"

#include <charconv>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// Native pixel size is bounds times scale, so 390×844 at scale 3 gives 1170×2532. The status bar
// height is taken from the top inset, and every phone carries one LTE cellular service.
DeviceProfile phone(std::string name, Size bounds, Float scale, EdgeInsets insets, std::string machine) {
    DeviceProfile p;
    p.profileName = std::move(name);
    p.idiom = UserInterfaceIdiom::Phone;
    p.screen.bounds = bounds;
    p.screen.scale = scale;
    p.screen.nativeBounds = { bounds.width * scale, bounds.height * scale };
    p.screen.safeAreaInsets = insets;
    p.screen.statusBarHeight = insets.top;
    p.deviceName = "Lumaro's iPhone";
    p.model = "iPhone";
    p.machine = std::move(machine);
    p.telephonyServices = { { "0000000100000001", "CTRadioAccessTechnologyLTE", std::nullopt } };
    return p;
}

// The tablet gives its native size directly (1024×1366 at scale 2 is 2048×2732) and overrides
// systemName. It adds no telephony service, so telephonyServices stays empty.
DeviceProfile pad() {
    DeviceProfile p;
    p.profileName = "ipad";
    p.idiom = UserInterfaceIdiom::Pad;
    p.screen.bounds = { 1024, 1366 };
    p.screen.scale = 2;
    p.screen.nativeBounds = { 2048, 2732 };
    p.screen.safeAreaInsets = { 24, 0, 20, 0 };
    p.screen.statusBarHeight = 24;
    p.systemName = "iPadOS";
    p.deviceName = "Lumaro's iPad";
    p.model = "iPad";
    p.machine = "iPad13,8";
    // A Wi-Fi-only tablet: no cellular service.
    return p;
}

// Built once, on first use. named() and profileNames() both walk this list, so its order is the
// order in which load() lists known names in its error.
const std::vector<DeviceProfile>& namedProfiles() {
    static const std::vector<DeviceProfile> profiles {
        phone("iphone", { 390, 844 }, 3, { 47, 0, 34, 0 }, "iPhone14,5"),
        phone("iphone-se", { 375, 667 }, 2, { 20, 0, 0, 0 }, "iPhone14,6"),
        phone("iphone-max", { 414, 896 }, 3, { 44, 0, 34, 0 }, "iPhone12,5"),
        pad(),
    };
    return profiles;
}

// `profile` is read and written only under `mutex`, and `observers` and `nextObserverId` only
// under `observersMutex`. Ids start at 1 and each call to addObserver takes the next one, so no id
// is handed out twice.
struct CurrentState {
    std::mutex mutex;
    DeviceProfile profile { *DeviceProfile::named(DeviceProfile::defaultName) };
    std::mutex observersMutex;
    std::map<DeviceProfile::ObserverId, std::function<void(const DeviceProfile&)>> observers;
    DeviceProfile::ObserverId nextObserverId { 1 };
};

CurrentState& state() {
    // Never destroyed: other threads may read the profile while the process exits.
    static CurrentState* s = new CurrentState;  // NOLINT(cppcoreguidelines-owning-memory)
    return *s;
}

void notifyObservers(const DeviceProfile& profile) {
    // The snapshot is taken first. An observer added during the calls below only hears the next
    // change, and one removed meanwhile may still get this call.
    std::vector<std::function<void(const DeviceProfile&)>> observers;
    {
        std::lock_guard lock(state().observersMutex);
        for (const auto& [id, observer] : state().observers) {
            observers.push_back(observer);
        }
    }
    // Called without the lock, so that an observer may read or change the profile.
    for (const auto& observer : observers) {
        observer(profile);
    }
}

// The leading number of `text` (0 when it has none) and the rest after the following dot.
int takeComponent(std::string_view& text) {
    int value = 0;
    // from_chars stops at the first non-digit. With no leading digits (empty text, "x.1") it fails
    // and the value is reset to 0. The rest starts after the first dot in the text, not where the
    // number ended.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc()) {
        value = 0;
    }
    auto dot = text.find('.');
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    return value;
}

}  // namespace

// Majors are compared first, minors only when the majors are equal, and components past the second
// are ignored. With "16.4": (16,5) gives 4 ≥ 5, false; (15,9) gives 16 > 15, true; a version "17"
// reads as 17.0.
bool DeviceProfile::isOSVersionAtLeast(int major, int minor) const {
    std::string_view text = systemVersion;
    int ownMajor = takeComponent(text);
    int ownMinor = takeComponent(text);
    return ownMajor != major ? ownMajor > major : ownMinor >= minor;
}

std::optional<DeviceProfile> DeviceProfile::named(std::string_view name) {
    for (const auto& profile : namedProfiles()) {
        if (profile.profileName == name) {
            return profile;
        }
    }
    return std::nullopt;
}

std::vector<std::string> DeviceProfile::profileNames() {
    std::vector<std::string> names;
    for (const auto& profile : namedProfiles()) {
        names.push_back(profile.profileName);
    }
    return names;
}

DeviceProfile::LoadResult DeviceProfile::load(const std::optional<std::string>& name,
                                              const std::optional<std::filesystem::path>& file) {
    // An unknown name yields no profile and a message listing every known name, for example
    // "iphone, iphone-se, iphone-max, ipad". No file is read in that case.
    std::string wanted = name.value_or(std::string(defaultName));
    auto base = named(wanted);
    if (!base) {
        std::string known;
        for (const auto& n : profileNames()) {
            known += (known.empty() ? "" : ", ") + n;
        }
        return { std::nullopt, "unknown device \"" + wanted + "\" (known devices: " + known + ")" };
    }
    if (!file) {
        return { std::move(base), {} };
    }
    return withOverridesFromFile(*base, *file);
}

DeviceProfile DeviceProfile::current() {
    // Answers a copy taken under the lock, so the caller never sees a change half done.
    std::lock_guard lock(state().mutex);
    return state().profile;
}

void DeviceProfile::setCurrent(DeviceProfile profile) {
    update([&](DeviceProfile& current) { current = std::move(profile); });
}

void DeviceProfile::update(const std::function<void(DeviceProfile&)>& change) {
    // `changed` is copied while still locked, so observers get exactly the state this change
    // produced. The lock is released before notifying, so an observer may call current() or
    // update() without waiting on itself.
    DeviceProfile changed;
    {
        std::lock_guard lock(state().mutex);
        change(state().profile);
        changed = state().profile;
    }
    notifyObservers(changed);
}

DeviceProfile::ObserverId DeviceProfile::addObserver(std::function<void(const DeviceProfile&)> observer) {
    std::lock_guard lock(state().observersMutex);
    // Ids come from a counter under the observers' lock, so concurrent callers get distinct
    // tokens.
    ObserverId id = state().nextObserverId++;
    state().observers.emplace(id, std::move(observer));
    return id;
}

void DeviceProfile::removeObserver(ObserverId id) {
    std::lock_guard lock(state().observersMutex);
    state().observers.erase(id);
}

// Unspecified, and any value outside the enumeration, answer "unspecified". Every spelling here
// matches one that the JSON overrides accept.
std::string_view toString(UserInterfaceIdiom idiom) {
    switch (idiom) {
        case UserInterfaceIdiom::Phone:
            return "phone";
        case UserInterfaceIdiom::Pad:
            return "pad";
        case UserInterfaceIdiom::Unspecified:
            break;
    }
    return "unspecified";
}

std::string_view toString(LocationAuthorizationStatus status) {
    switch (status) {
        case LocationAuthorizationStatus::NotDetermined:
            break;
        case LocationAuthorizationStatus::Restricted:
            return "restricted";
        case LocationAuthorizationStatus::Denied:
            return "denied";
        case LocationAuthorizationStatus::AuthorizedAlways:
            return "authorizedAlways";
        case LocationAuthorizationStatus::AuthorizedWhenInUse:
            return "authorizedWhenInUse";
    }
    return "notDetermined";
}

std::string_view toString(PhotoAuthorizationStatus status) {
    switch (status) {
        case PhotoAuthorizationStatus::NotDetermined:
            break;
        case PhotoAuthorizationStatus::Restricted:
            return "restricted";
        case PhotoAuthorizationStatus::Denied:
            return "denied";
        case PhotoAuthorizationStatus::Authorized:
            return "authorized";
        case PhotoAuthorizationStatus::Limited:
            return "limited";
    }
    return "notDetermined";
}

std::string_view toString(NetworkMode mode) {
    switch (mode) {
        case NetworkMode::Auto:
            break;
        case NetworkMode::WiFi:
            return "wifi";
        case NetworkMode::Cellular:
            return "cellular";
        case NetworkMode::None:
            return "none";
    }
    return "auto";
}

}  // namespace platform
