#pragma once

#include <string>

namespace lumaro {

// The game's store links and the reporting framework's access key: settings in the user-defaults
// store, each with a built-in default used when the store holds none.
class GameSettings {
public:
    static constexpr const char* storeHostKey = "LumaroStoreHost";
    static constexpr const char* storeIdentifierKey = "LumaroStoreIdentifier";
    static constexpr const char* accessKeyKey = "LumaroQuorvelAccessKey";

    static constexpr const char* defaultStoreHost = "https://apps.lumaro.example";
    static constexpr const char* defaultStoreIdentifier = "1470000001";
    static constexpr const char* defaultAccessKey = "lumaro-access-key";

    // "https://host" without a trailing slash.
    static std::string storeHost();
    static std::string storeIdentifier();
    static std::string accessKey();

    // The store's lookup link shared beside the recommendation text.
    static std::string lookupLink();
    // The game's rating page in the store.
    static std::string ratingLink();

    GameSettings() = delete;
};

}  // namespace lumaro
