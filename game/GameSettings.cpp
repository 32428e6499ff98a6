#include "game/GameSettings.h"

#include <cctype>
#include <optional>

#include "platform/foundation/UserDefaults.h"

namespace lumaro {

namespace {

std::string setting(const char* key, const char* fallback) {
    auto value = platform::UserDefaults::standard()->stringForKey(key);
    return value && !value->empty() ? *value : std::string(fallback);
}

// Percent-encodes a query value (letters, digits and "-._~" stay).
std::string queryValue(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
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
    return storeHost() + "/lookup?bundleId=" + queryValue(storeIdentifier());
}

std::string GameSettings::ratingLink() {
    return storeHost() + "/app/id" + queryValue(storeIdentifier()) + "?action=write-review";
}

}  // namespace lumaro
