#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "bugreporter/service/QuorvelLanguage.h"
#include "bugreporter/service/QuorvelStorageService.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Bundle.h"

namespace quorvel {

// Resolves the interface language in force (the one stored under QuorvelStorageKeys::language, else
// the device's) and looks up the text to show for an English text. Translations are in the
// framework's resource bundle "QuorvelSwift.bundle", one "<code>.lproj" folder per language other
// than English; English texts come from the application's main bundle. Nothing is cached: every
// lookup reads the stored language and opens the bundles afresh.
class QuorvelLanguageServices {
public:
    // Created on first use and kept for the life of the process.
    static std::shared_ptr<QuorvelLanguageServices> sharedInstance();

    // Whether a language was chosen in this process (by the host, or by the start sequence); false
    // in every new process, never stored.
    bool setLanguage() const { return m_setLanguage.load(); }
    void setSetLanguage(bool value) { m_setLanguage.store(value); }

    const std::shared_ptr<QuorvelStorageService>& storage() const { return m_storage; }

    // The text to show for the English text `key`, in the language in force. A missing resource
    // bundle or language folder falls back to the main bundle; a key missing from the table shows
    // the key itself.
    std::string localizedString(std::string_view key) const;
    // The device's language: see languageForDeviceText().
    QuorvelLanguage deviceLanguage() const;

    // The lookup of `key` for `language`: English in `mainBundle`, the others in the language's
    // folder of the resource bundle inside `frameworkBundle` (either may be missing).
    static std::string localizedString(std::string_view key,
                                       QuorvelLanguage language,
                                       const std::shared_ptr<platform::Bundle>& frameworkBundle,
                                       const std::shared_ptr<platform::Bundle>& mainBundle);
    // The device's language text: from OS version 16 the language code of the locale ("en", "zh";
    // "en" when it has none), before that the first preferred language ("en-US", "zh-Hans-CN").
    static std::string deviceLanguageText(const platform::DeviceProfile& profile);
    // The first language, in raw-value order, whose code the text contains (a plain, case-sensitive
    // substring test); English when none does.
    static QuorvelLanguage languageForDeviceText(std::string_view text);

    QuorvelLanguageServices(const QuorvelLanguageServices&) = delete;
    QuorvelLanguageServices& operator=(const QuorvelLanguageServices&) = delete;

private:
    QuorvelLanguageServices();

    // Written only by the facade's start and language setter; atomic so that a read from another
    // thread is never a data race.
    std::atomic<bool> m_setLanguage { false };
    const std::shared_ptr<QuorvelStorageService> m_storage;
};

}  // namespace quorvel
