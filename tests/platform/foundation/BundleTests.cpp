/*
 * Tests Bundle against a real temporary folder. It covers finding resources by name, type and
 * subdirectory, and refusing any lookup that would leave the bundle. It also covers reading
 * Info.plist, looking up localized strings through language, Base and root tables, finding the
 * folder of a loaded object, and replacing the main bundle. Each BundleTest makes a fresh folder
 * with mkdtemp in SetUp and removes it in TearDown, so files written by one test are never seen by
 * another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"

using platform::Bundle;
namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, so nested names such as Sounds/click.caf can be written in one
// call.
void writeFile(const fs::path& path, std::string_view contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

// A temporary folder holding "Test.app" (resources laid flat, as the build lays out the application),
// with a file beside the bundle that no lookup may reach.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X characters in place, which is why the pattern is a mutable string
        // whose buffer is passed.
        std::string pattern = (fs::temp_directory_path() / "bundle-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_app = m_root / "Test.app";
        for (const char* name : { "Card0.png", "GameType6.0", "sound.mp3", "flip.caf", "Sounds/click.caf",
                                  "en.lproj/Localized.png", "Base.lproj/BaseOnly.png" }) {
            writeFile(m_app / name, "x");
        }
        // Sits beside Test.app and is the target of every escape case in the lookup test.
        writeFile(m_root / "secret.txt", "outside");
        // A nested resource bundle with French and German string tables, used by the
        // language-folder test.
        writeFile(m_app / "QuorvelSwift.bundle/fr.lproj/Localizable.strings", "\"Okay\" = \"D'accord\";\n");
        writeFile(m_app / "QuorvelSwift.bundle/de.lproj/Localizable.strings", "\"Okay\" = \"Okay\";\n");
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(m_root, error);
    }

    std::shared_ptr<Bundle> app() const { return Bundle::atPath(m_app); }

    fs::path m_root;
    fs::path m_app;
};

}  // namespace

TEST_F(BundleTest, FindsResourcesByNameAndTypeAndRefusesPathsOutsideTheBundle) {
    struct Case {
        const char* name;
        const char* type;
        const char* subdirectory;
        std::optional<std::string> expected;  // relative to the bundle
    };
    // With no type, the name is taken whole; otherwise the type is added after a dot, and a
    // leading dot on the type is dropped. The en and Base language folders are searched, but other
    // subfolders only when named; "./Sounds/" is reduced to Sounds. Empty names, dot segments in
    // any argument, an absolute subdirectory and a slash inside the name all find nothing.
    const Case cases[] = {
        { "Card0.png", "", "", "Card0.png" },
        { "Card0", "png", "", "Card0.png" },
        { "GameType6.0", "", "", "GameType6.0" },  // the part after the dot is not a type
        { "GameType6", "0", "", "GameType6.0" },
        { "GameType6.0", "png", "", std::nullopt },
        { "sound", "mp3", "", "sound.mp3" },
        { "sound", ".mp3", "", "sound.mp3" },
        { "sound.mp3", "mp3", "", std::nullopt },
        { "flip", "caf", "", "flip.caf" },
        { "flop", "caf", "", std::nullopt },
        { "QuorvelSwift", "bundle", "", "QuorvelSwift.bundle" },
        { "click", "caf", "Sounds", "Sounds/click.caf" },
        { "click", "caf", "./Sounds/", "Sounds/click.caf" },
        { "click", "caf", "", std::nullopt },
        { "Localized", "png", "", "en.lproj/Localized.png" },
        { "BaseOnly", "png", "", "Base.lproj/BaseOnly.png" },
        { "", "", "", std::nullopt },
        { "", "png", "", std::nullopt },
        { "..", "", "", std::nullopt },
        { ".", "", "", std::nullopt },
        { "../secret", "txt", "", std::nullopt },
        { "../secret.txt", "", "", std::nullopt },
        { "secret", "txt", "..", std::nullopt },
        { "secret.txt", "", "../", std::nullopt },
        { "secret.txt", "", "Sounds/../..", std::nullopt },
        { "secret", "../txt", "", std::nullopt },
        { "passwd", "", "/etc", std::nullopt },
        { "Sounds/click.caf", "", "", std::nullopt },
    };
    const auto bundle = app();
    ASSERT_TRUE(bundle);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " | " + c.type + " | " + c.subdirectory);
        const auto path = bundle->pathForResource(c.name, c.type, c.subdirectory);
        if (c.expected) {
            ASSERT_TRUE(path);
            // Compared as strings, so the result carries no dot segments or trailing slash.
            EXPECT_EQ(*path, (m_app / *c.expected).string());
            EXPECT_TRUE(fs::exists(*path));
        } else {
            // gtest builds the message only when the expectation fails, so path is dereferenced
            // only when it holds a value.
            EXPECT_FALSE(path) << *path;
        }
    }
    // Leaving out the subdirectory argument behaves like passing an empty one.
    EXPECT_EQ(bundle->pathForResource("sound", "mp3"), (m_app / "sound.mp3").string());
}

TEST_F(BundleTest, OpensOnlyExistingFoldersAndKeepsResourcesFlat) {
    // A missing folder, a regular file and an empty path all give no bundle.
    EXPECT_FALSE(Bundle::atPath(m_root / "Missing.app"));
    EXPECT_FALSE(Bundle::atPath(m_app / "Card0.png"));
    EXPECT_FALSE(Bundle::atPath(""));

    // The trailing slash is dropped from bundlePath. Resources sit at the bundle's top level, so
    // resourcePath is the same folder.
    const auto bundle = Bundle::atPath(m_app.string() + "/");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundlePath(), m_app.string());
    EXPECT_EQ(bundle->resourcePath(), bundle->bundlePath());
}

TEST_F(BundleTest, ReadsTheInfoDictionary) {
    platform::PlistDictionary info {
        { "CFBundleIdentifier", "com.example.test" },
        { "CFBundleShortVersionString", "2.1" },
        { "CFBundleVersion", 7 },
    };
    ASSERT_TRUE(platform::PropertyList::writeFile(info, m_app / "Info.plist").ok());

    const auto bundle = app();
    // The whole dictionary compares equal, including the version kept as an integer.
    EXPECT_EQ(bundle->infoDictionary(), info);
    EXPECT_EQ(bundle->bundleIdentifier(), "com.example.test");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), platform::PlistValue("2.1"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleVersion"), platform::PlistValue(7));
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey("CFBundleName"));
}

TEST_F(BundleTest, MissingMalformedOrNonDictionaryInfoPlistGivesAnEmptyDictionary) {
    EXPECT_TRUE(app()->infoDictionary().empty());
    EXPECT_FALSE(app()->bundleIdentifier());

    // Cut-off XML that cannot be parsed.
    writeFile(m_app / "Info.plist", "<plist><dict><key>CFBundleIdentifier</key>");
    EXPECT_TRUE(app()->infoDictionary().empty());

    // A valid property list whose root is an array rather than a dictionary.
    ASSERT_TRUE(platform::PropertyList::writeFile(platform::PlistArray { "a" }, m_app / "Info.plist").ok());
    EXPECT_TRUE(app()->infoDictionary().empty());

    // The dictionary is readable, but an identifier that is not a string gives no
    // bundleIdentifier.
    ASSERT_TRUE(platform::PropertyList::writeFile(platform::PlistDictionary { { "CFBundleIdentifier", 5 } },
                                                  m_app / "Info.plist")
                    .ok());
    EXPECT_FALSE(app()->bundleIdentifier());
}

TEST_F(BundleTest, LocalizedStringSearchesLanguageThenBaseThenBundleFolder) {
    writeFile(m_app / "en.lproj/Localizable.strings", "\"Okay\" = \"OK!\"; \"Shared\" = \"from en\";");
    writeFile(m_app / "Base.lproj/Localizable.strings",
              "\"Base only\" = \"base\"; \"Shared\" = \"from Base\";");
    writeFile(m_app / "Localizable.strings", "\"Root only\" = \"root\"; \"Shared\" = \"from root\";");
    writeFile(m_app / "en.lproj/Alerts.strings", "\"Okay\" = \"Fine\";");

    struct Case {
        const char* key;
        const char* value;
        const char* table;
        const char* expected;
    };
    // With no table, Localizable is read from en.lproj, then Base.lproj, then the bundle folder,
    // so Shared comes from en. A missing key gives the supplied value, or else the key itself. A
    // named table is read only from its own file, and a table name containing a path step finds
    // nothing.
    const Case cases[] = {
        { "Okay", "", "", "OK!" },
        { "Shared", "", "", "from en" },
        { "Base only", "", "", "base" },
        { "Root only", "", "", "root" },
        { "Missing", "", "", "Missing" },
        { "Missing", "Fallback", "", "Fallback" },
        { "Okay", "", "Alerts", "Fine" },
        { "Okay", "", "Localizable", "OK!" },
        { "Okay", "", "NoSuchTable", "Okay" },
        { "Okay", "Fallback", "NoSuchTable", "Fallback" },
        { "Okay", "", "../Localizable", "Okay" },
        { "", "", "", "" },
    };
    const auto bundle = app();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " | " + c.table);
        EXPECT_EQ(bundle->localizedString(c.key, c.value, c.table), c.expected);
    }
}

TEST_F(BundleTest, LanguageFolderOfAResourceBundleServesAsABundle) {
    // The bug reporter's chain: its folder, the resource bundle inside, a language folder inside that.
    const auto resources = Bundle::atPath(app()->pathForResource("QuorvelSwift", "bundle").value());
    ASSERT_TRUE(resources);
    const auto french = Bundle::atPath(resources->pathForResource("fr", "lproj").value());
    ASSERT_TRUE(french);
    // The language folder's own Localizable.strings answers, and an unknown key comes back
    // unchanged.
    EXPECT_EQ(french->localizedString("Okay"), "D'accord");
    EXPECT_EQ(french->localizedString("Send"), "Send");
    // No ta language folder exists inside the resource bundle, so the lookup gives nothing.
    EXPECT_FALSE(resources->pathForResource("ta", "lproj"));
    // Without a table the main bundle answers the key itself.
    EXPECT_EQ(app()->localizedString("Okay"), "Okay");
}

TEST(Bundle, ForSymbolFindsTheFolderOfTheObjectHoldingTheAddress) {
    // Any address inside the platform library should map to the Frameworks folder under the
    // application directory the build passes in, compared after canonicalising.
    const auto platformFolder = Bundle::forSymbol(reinterpret_cast<const void*>(&platform::assertMainThread));
    ASSERT_TRUE(platformFolder);
    EXPECT_EQ(fs::path(platformFolder->bundlePath()), fs::canonical(fs::path(LUMARO_APP_DIR) / "Frameworks"));
    EXPECT_TRUE(fs::exists(fs::path(platformFolder->bundlePath()) / "libAppPlatform.so"));

    static const int inTheTestProgram = 0;
    // An address in the test program itself maps to the folder holding the running executable.
    const auto programFolder = Bundle::forSymbol(&inTheTestProgram);
    ASSERT_TRUE(programFolder);
    EXPECT_EQ(fs::path(programFolder->bundlePath()), fs::canonical("/proc/self/exe").parent_path());

    EXPECT_FALSE(Bundle::forSymbol(nullptr));
}

TEST_F(BundleTest, MainBundleIsTheApplicationFolderUnlessSetOtherwise) {
    const auto original = Bundle::main();
    ASSERT_TRUE(original);
    // The environment value is compared only when it is set.
    if (const char* appDir = std::getenv("LUMARO_APP_DIR")) {
        EXPECT_EQ(fs::path(original->bundlePath()), fs::path(appDir).lexically_normal());
    }

    Bundle::setMainBundlePath(m_app);
    EXPECT_EQ(Bundle::main()->bundlePath(), m_app.string());
    EXPECT_EQ(Bundle::main()->pathForResource("sound", "mp3"), (m_app / "sound.mp3").string());

    // The main bundle is process-wide state, so it is put back to the original path for the tests
    // that follow.
    Bundle::setMainBundlePath(original->bundlePath());
    EXPECT_EQ(Bundle::main()->bundlePath(), original->bundlePath());
}
