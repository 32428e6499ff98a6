/*
 * Names the application from the main bundle: the first non-empty of the two Info keys, else the
 * stem of the bundle's path, and "Application" when there is no bundle or the stem is empty.
 */
#include "platform/host/ApplicationName.h"

#include <filesystem>

#include "platform/foundation/Bundle.h"

namespace platform {

std::string applicationDisplayName() {
    auto bundle = Bundle::main();
    if (!bundle) {
        return "Application";
    }
    for (const char* key : { "CFBundleDisplayName", "CFBundleName" }) {
        if (auto value = bundle->objectForInfoDictionaryKey(key)) {
            if (const std::string* text = value->string(); text != nullptr && !text->empty()) {
                return *text;
            }
        }
    }
    // For example, a bundle path ending in "Game.app" gives "Game".
    std::string stem = std::filesystem::path(bundle->bundlePath()).stem().string();
    return stem.empty() ? "Application" : stem;
}

}  // namespace platform
