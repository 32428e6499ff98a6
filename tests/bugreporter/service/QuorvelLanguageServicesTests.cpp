/*
 * Tests the language enumeration and the localization service. The first test pins each language's
 * raw value, code, title and position in allCases(). The second turns a device profile (OS
 * version, locale, preferred languages) into device text and then into a language. Lookups run
 * against bundles the fixture writes into temporary folders, and fall back from the resource
 * bundle to the application's table and then to the key. The shared-service tests check that a
 * stored language beats the device language, comparing results with the repository's source
 * tables.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "bugreporter/service/QuorvelLanguage.h"
#include "bugreporter/service/QuorvelLanguageServices.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/UserDefaultsCodable.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/StringsFile.h"
#include "tests/bugreporter/service/QuorvelTestFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using platform::DeviceProfile;
using quorvel::QuorvelLanguage;
using quorvel::QuorvelLanguageServices;
using quorvel::QuorvelStorageKeys;

// Creates the folder and its parents first, because the stream cannot open a file in a missing
// directory; the stream is a temporary, so the file is closed at the end of the statement.
void writeTable(const fs::path& folder, std::string_view contents) {
    fs::create_directories(folder);
    std::ofstream(folder / "Localizable.strings") << contents;
}

// The translation of `key` in the resource bundle's source table for `code`.
std::string sourceTranslation(std::string_view code, const std::string& key) {
    // Reads the repository's source table under LUMARO_SOURCE_DIR rather than the built bundle, so
    // the expected text does not come from the code under test.
    auto table = platform::StringsFile::load(fs::path(LUMARO_SOURCE_DIR) / "bugreporter" / "resources" /
                                             (std::string(code) + ".lproj") / "Localizable.strings");
    // A missing key gives an empty string, which the callers reject with ASSERT_FALSE(empty()).
    return table.count(key) ? table.at(key) : std::string();
}

// The rows are in raw-value order, so row i also checks that allCases() lists the members in that
// order.
TEST(QuorvelLanguageTest, CodesTitlesAndRawValues) {
    struct Case {
        QuorvelLanguage language;
        int raw;
        const char* code;
        const char* title;
    };
    const std::vector<Case> cases = {
        { QuorvelLanguage::english, 0, "en", "English" },
        { QuorvelLanguage::hindi, 1, "hi", "Hindi" },
        { QuorvelLanguage::gujarati, 2, "gu", "Gujarati" },
        { QuorvelLanguage::arabic, 3, "ar", "Arabic" },
        { QuorvelLanguage::chinese, 4, "zh-Hans", "Chinese" },
        { QuorvelLanguage::dutch, 5, "nl", "Dutch" },
        { QuorvelLanguage::french, 6, "fr", "French" },
        { QuorvelLanguage::german, 7, "de", "German" },
        { QuorvelLanguage::greek, 8, "el", "Greek" },
        { QuorvelLanguage::indonesian, 9, "id", "Indonesian" },
        { QuorvelLanguage::italian, 10, "it", "Italian" },
        { QuorvelLanguage::japanese, 11, "ja", "Japanese" },
        { QuorvelLanguage::korean, 12, "ko", "Korean" },
        { QuorvelLanguage::russian, 13, "ru", "Russian" },
        { QuorvelLanguage::spanish, 14, "es", "Spanish" },
        { QuorvelLanguage::turkish, 15, "tr", "Turkish" },
        { QuorvelLanguage::ukrainian, 16, "uk", "Ukrainian" },
        { QuorvelLanguage::marathi, 17, "mr", "Marathi" },
        { QuorvelLanguage::tamil, 18, "ta", "Tamil" },
        { QuorvelLanguage::telugu, 19, "te", "Telugu" },
    };
    // Checked first and fatally, so that allCases()[i] in the loop cannot index past the end.
    ASSERT_EQ(QuorvelLanguage::allCases().size(), cases.size());
    std::unordered_set<QuorvelLanguage> distinct;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(c.language.rawValue(), c.raw);
        EXPECT_EQ(c.language.code(), c.code);
        EXPECT_EQ(c.language.title(), c.title);
        EXPECT_EQ(QuorvelLanguage::fromRawValue(c.raw), c.language);
        EXPECT_EQ(QuorvelLanguage::allCases()[i], c.language);
        distinct.insert(c.language);
    }
    // If two rows named the same member, the set would come out smaller than the table.
    EXPECT_EQ(distinct.size(), cases.size());
    // The raw values just outside 0...19 on both sides give no language.
    EXPECT_FALSE(QuorvelLanguage::fromRawValue(-1));
    EXPECT_FALSE(QuorvelLanguage::fromRawValue(20));
}

// From OS version 16 the locale decides: the 16.0 row gives Turkish although the list says en-US.
// Before 16 the first preferred entry decides. The result is the first code in allCases() order
// contained in the text, so "kok" gives Korean and "es-419" gives Spanish. Matching is
// case-sensitive. Text holding no code, such as "pt-BR", falls back to English.
TEST(QuorvelDeviceLanguageTest, FirstContainedCodeWins) {
    struct Case {
        const char* version;
        const char* locale;     // read from OS version 16
        const char* preferred;  // read before it; null: the list is empty
        QuorvelLanguage expected;
    };
    const std::vector<Case> cases = {
        { "17.0", "de_DE", "en-US", QuorvelLanguage::german },
        { "16.0", "tr_TR", "en-US", QuorvelLanguage::turkish },
        { "16.4", "zh_Hans_CN", "zh-Hans-CN", QuorvelLanguage::english },  // "zh" holds no "zh-Hans"
        { "16.4", "", "de-DE", QuorvelLanguage::english },                 // no language code: "en"
        { "15.5", "en_US", "zh-Hans-CN", QuorvelLanguage::chinese },
        { "15.5", "de_DE", "en-IN", QuorvelLanguage::english },
        { "15.5", "en_US", "kok", QuorvelLanguage::korean },
        { "15.5", "en_US", "ta-IN", QuorvelLanguage::tamil },
        { "15.5", "en_US", "es-419", QuorvelLanguage::spanish },
        { "15.5", "en_US", "pt-BR", QuorvelLanguage::english },
        { "15.5", "en_US", "DE", QuorvelLanguage::english },  // case-sensitive
        { "15.5", "de_DE", nullptr, QuorvelLanguage::english },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.locale + " " + (c.preferred ? c.preferred : "<none>"));
        DeviceProfile profile;
        profile.systemVersion = c.version;
        profile.localeIdentifier = c.locale;
        // Cleared whatever the default profile holds, so that a null row really tests an empty
        // list.
        profile.preferredLanguages.clear();
        if (c.preferred) {
            profile.preferredLanguages.push_back(c.preferred);
        }
        // Exercises both static steps together, profile to text and text to language, on a local
        // profile that never touches the shared current one.
        EXPECT_EQ(QuorvelLanguageServices::languageForDeviceText(
                      QuorvelLanguageServices::deviceLanguageText(profile)),
                  c.expected);
    }
}

// Lookups in bundles laid out by the test: a library folder holding "QuorvelSwift.bundle" with a
// German and a French table, and an application folder with an English table.
class QuorvelLookupTest : public ::testing::Test {
protected:
    // German holds "Okay" and "Send", French only "Okay", and the application's English only
    // "Okay". "Send" therefore tells an application hit apart from a fall back to the key.
    void SetUp() override {
        writeTable(m_framework / "QuorvelSwift.bundle" / "de.lproj",
                   "\"Okay\" = \"OK\";\n\"Send\" = \"Senden\";\n");
        writeTable(m_framework / "QuorvelSwift.bundle" / "fr.lproj", "\"Okay\" = \"D'accord\";\n");
        writeTable(m_application / "en.lproj", "\"Okay\" = \"Fine\";\n");
    }

    // The library folder varies per case, while the application folder is always passed as the
    // main bundle.
    std::string lookUp(std::string_view key, QuorvelLanguage language, const fs::path& framework) {
        return QuorvelLanguageServices::localizedString(key, language, platform::Bundle::atPath(framework),
                                                        platform::Bundle::atPath(m_application.path()));
    }

    lumaro::testing::TempDirectory m_framework;
    lumaro::testing::TempDirectory m_application;
    lumaro::testing::TempDirectory m_bare;  // a library folder without the resource bundle
};

// Tamil has no folder in the resource bundle, so "Okay" falls back to the application's "Fine".
// "Send", absent there too, comes back unchanged as the key.
TEST_F(QuorvelLookupTest, TranslationsAndFallbacks) {
    struct Case {
        const char* name;
        const char* key;
        QuorvelLanguage language;
        bool withResourceBundle;
        const char* expected;
    };
    const std::vector<Case> cases = {
        { "German table", "Okay", QuorvelLanguage::german, true, "OK" },
        { "key missing from the table", "Cancel", QuorvelLanguage::german, true, "Cancel" },
        { "English from the application", "Okay", QuorvelLanguage::english, true, "Fine" },
        { "English key the application lacks", "Send", QuorvelLanguage::english, true, "Send" },
        { "no Tamil folder: the application's text", "Okay", QuorvelLanguage::tamil, true, "Fine" },
        { "no Tamil folder, key the application lacks", "Send", QuorvelLanguage::tamil, true, "Send" },
        { "no resource bundle", "Okay", QuorvelLanguage::french, false, "Fine" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing m_bare leaves no resource bundle at all, so even French resolves through the
        // application table.
        EXPECT_EQ(lookUp(c.key, c.language, c.withResourceBundle ? m_framework.path() : m_bare.path()),
                  c.expected);
    }
    // No framework or main bundle at all: the key itself.
    EXPECT_EQ(QuorvelLanguageServices::localizedString("Okay", QuorvelLanguage::german, nullptr, nullptr),
              "Okay");
}

// setDevice edits the shared current profile and sets version 17.0, so the locale, not the
// preferred list, picks the device language.
class QuorvelLanguageServicesTest : public quorvel_test::QuorvelTestFixture {
protected:
    void setDevice(const char* locale) {
        DeviceProfile::update([&](DeviceProfile& profile) {
            profile.systemVersion = "17.0";
            profile.localeIdentifier = locale;
        });
    }
};

TEST_F(QuorvelLanguageServicesTest, StoredLanguageElseDeviceLanguageFromTheBuiltBundle) {
    auto services = QuorvelLanguageServices::sharedInstance();
    // Both source translations must exist and differ, or a German result could not be told apart
    // from a French one.
    const std::string german = sourceTranslation("de", "Send");
    const std::string french = sourceTranslation("fr", "Send");
    ASSERT_FALSE(german.empty());
    ASSERT_FALSE(french.empty());
    ASSERT_NE(german, french);

    setDevice("de_DE");
    EXPECT_EQ(services->deviceLanguage(), QuorvelLanguage::german);
    EXPECT_EQ(services->localizedString("Send"), german);

    // Stored data that is no language: the device decides.
    defaults().setData(QuorvelStorageKeys::language, platform::Data { '2', '0' });
    // The stored value is read again on each call, as the French result after the next write
    // shows; here it is ignored and the device's German stands.
    EXPECT_EQ(services->localizedString("Send"), german);

    // The test treats a false result from setCodable as a successful write.
    ASSERT_FALSE(quorvel::UserDefaultsCodable::setCodable(
        defaults(), QuorvelLanguage(QuorvelLanguage::french), QuorvelStorageKeys::language));
    EXPECT_EQ(services->localizedString("Send"), french);
    // A key that no table holds comes back as itself, even with a stored language.
    EXPECT_EQ(services->localizedString("A text nobody translated"), "A text nobody translated");
}

// English is skipped; every other member must find its own folder in the built bundle and match
// that folder's source translation of "Send".
TEST_F(QuorvelLanguageServicesTest, EveryLanguageFindsItsFolderInTheBuiltBundle) {
    for (auto language : QuorvelLanguage::allCases()) {
        if (language == QuorvelLanguage::english) {
            continue;
        }
        SCOPED_TRACE(std::string(language.code()));
        ASSERT_FALSE(
            quorvel::UserDefaultsCodable::setCodable(defaults(), language, QuorvelStorageKeys::language));
        EXPECT_EQ(QuorvelLanguageServices::sharedInstance()->localizedString("Send"),
                  sourceTranslation(language.code(), "Send"));
    }
}

// Plain TEST on the shared instance, so the flag's starting value is whatever earlier tests left
// behind.
TEST(QuorvelLanguageFlagTest, StartsFalse) {
    auto services = QuorvelLanguageServices::sharedInstance();
    EXPECT_FALSE(services->setLanguage());
    services->setSetLanguage(true);
    EXPECT_TRUE(services->setLanguage());
    // Restored to false so that later tests on the shared instance see the starting value again.
    services->setSetLanguage(false);
}

}  // namespace
