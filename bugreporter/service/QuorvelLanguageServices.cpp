/*
 * Resolves the language and finds the text for a key: localizedString reads the stored language or
 * falls back to deviceLanguage, then looks for that language's folder in the framework's resource
 * bundle, and each missing step drops to the main bundle. The device language comes from the
 * locale's code on newer systems or the first preferred language before that, and is then matched
 * by substring against the language codes.
 */
#include "bugreporter/service/QuorvelLanguageServices.h"

#include "bugreporter/service/QuorvelFrameworkAnchor.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/UserDefaultsCodable.h"

namespace quorvel {

namespace {

constexpr std::string_view kResourceBundleName { "QuorvelSwift" };
constexpr std::string_view kResourceBundleType { "bundle" };
constexpr std::string_view kLanguageFolderType { "lproj" };

// The language code of a locale identifier: the leading subtag ("en" of "en_US", "zh" of
// "zh-Hans_CN"); empty when the identifier has none.
std::string localeLanguageCode(std::string_view identifier) {
    // The code ends at the first separator, so "zh-Hans_CN" gives "zh", and an identifier with no
    // separator is taken whole.
    auto end = identifier.find_first_of("_-@.");
    auto code = identifier.substr(0, end);
    for (char c : code) {
        // Any non-letter in the leading part, such as a digit, makes the code empty, which
        // deviceLanguageText turns into "en".
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return {};
        }
    }
    return std::string(code);
}

}  // namespace

std::shared_ptr<QuorvelLanguageServices> QuorvelLanguageServices::sharedInstance() {
    static const std::shared_ptr<QuorvelLanguageServices> instance(new QuorvelLanguageServices);
    return instance;
}

QuorvelLanguageServices::QuorvelLanguageServices() : m_storage(QuorvelStorageService::sharedInstance()) {}

std::string QuorvelLanguageServices::localizedString(std::string_view key) const {
    auto stored =
        UserDefaultsCodable::codable<QuorvelLanguage>(*m_storage->storage(), QuorvelStorageKeys::language);
    // When nothing usable is stored, the device language applies.
    QuorvelLanguage language = stored ? stored.value() : deviceLanguage();
    return localizedString(key, language, platform::Bundle::forSymbol(frameworkAnchor()),
                           platform::Bundle::main());
}

std::string QuorvelLanguageServices::localizedString(std::string_view key,
                                                     QuorvelLanguage language,
                                                     const std::shared_ptr<platform::Bundle>& frameworkBundle,
                                                     const std::shared_ptr<platform::Bundle>& mainBundle) {
    auto fromMainBundle = [&] { return mainBundle ? mainBundle->localizedString(key) : std::string(key); };
    // English never opens the resource bundle; its texts come from the main bundle, or are the key
    // itself when there is no main bundle.
    if (language.code() == "en" || !frameworkBundle) {
        return fromMainBundle();
    }
    auto resourcePath = frameworkBundle->pathForResource(kResourceBundleName, kResourceBundleType);
    auto resources = resourcePath ? platform::Bundle::atPath(*resourcePath) : nullptr;
    if (!resources) {
        return fromMainBundle();
    }
    auto folderPath = resources->pathForResource(language.code(), kLanguageFolderType);
    auto folder = folderPath ? platform::Bundle::atPath(*folderPath) : nullptr;
    if (!folder) {
        return fromMainBundle();
    }
    return folder->localizedString(key);
}

QuorvelLanguage QuorvelLanguageServices::deviceLanguage() const {
    return languageForDeviceText(deviceLanguageText(platform::DeviceProfile::current()));
}

std::string QuorvelLanguageServices::deviceLanguageText(const platform::DeviceProfile& profile) {
    if (profile.isOSVersionAtLeast(16, 0)) {
        auto code = localeLanguageCode(profile.localeIdentifier);
        return code.empty() ? std::string("en") : code;
    }
    // The platform always lists at least one preferred language; with none, nothing matches and the
    // language is English.
    return profile.preferredLanguages.empty() ? std::string() : profile.preferredLanguages.front();
}

QuorvelLanguage QuorvelLanguageServices::languageForDeviceText(std::string_view text) {
    for (auto language : QuorvelLanguage::allCases()) {
        // The text is searched for each code, not the code for the text: "en-US" yields english on
        // the first entry, and a text that holds no code falls through to English.
        if (text.find(language.code()) != std::string_view::npos) {
            return language;
        }
    }
    return QuorvelLanguage::english;
}

}  // namespace quorvel
