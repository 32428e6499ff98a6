/*
 * Reads the store host, store identifier and access key from the standard user-defaults store. A
 * key that is missing or holds an empty string falls back to its built-in default. The lookup and
 * rating links are the host plus a path holding the percent-encoded identifier.
 */
#include "game/GameSettings.h"

#include <optional>

#include "platform/foundation/UserDefaults.h"
#include "platform/net/URL.h"

namespace lumaro {

namespace {

std::string setting(const char* key, const char* fallback) {
    auto value = platform::UserDefaults::standard()->stringForKey(key);
    return value && !value->empty() ? *value : std::string(fallback);
}

}  // namespace

std::string GameSettings::storeHost() {
    std::string host = setting(storeHostKey, defaultStoreHost);
    while (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    return host;
}

std::string GameSettings::storeIdentifier() {
    return setting(storeIdentifierKey, defaultStoreIdentifier);
}

std::string GameSettings::accessKey() {
    return setting(accessKeyKey, defaultAccessKey);
}

std::string GameSettings::lookupLink() {
    return storeHost() + "/lookup?bundleId=" + platform::URL::percentEncode(storeIdentifier());
}

std::string GameSettings::ratingLink() {
    return storeHost() + "/app/id" + platform::URL::percentEncode(storeIdentifier()) + "?action=write-review";
}

}  // namespace lumaro
