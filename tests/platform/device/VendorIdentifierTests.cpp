// The device's identifier for a vendor: its form, its stability, and a new one after the device's
// settings are reset.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "platform/device/DeviceSettings.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/TempDirectory.h"

namespace {

using platform::UUID;
using platform::VendorIdentifier;

// Each test gets its own settings root under a temporary folder, so identifiers written by one
// test cannot reach another. TearDown clears the root again.
class VendorIdentifierTests : public ::testing::Test {
protected:
    void SetUp() override { platform::DeviceSettings::setRoot(device.path() / "settings"); }
    void TearDown() override { platform::DeviceSettings::setRoot({}); }

    // Returns the UUID text, or an empty string after recording a failure that names the bundle
    // identifier.
    std::string identifier(std::string_view bundleIdentifier) {
        auto made = VendorIdentifier::forBundleIdentifier(bundleIdentifier);
        EXPECT_TRUE(made) << bundleIdentifier;
        return made ? made->uuidString() : std::string();
    }
    // The single plist under the settings root where identifiers for all vendors are expected to
    // be stored.
    std::filesystem::path settingsFile() const {
        return device.path() / "settings" / "VendorIdentifiers.plist";
    }

    lumaro::testing::TempDirectory device;
};

TEST_F(VendorIdentifierTests, TheVendorIsTheBundleIdentifiersPrefix) {
    // The vendor is everything before the last dot. With no dot, or only a leading one, the whole
    // identifier is kept.
    const std::pair<const char*, const char*> cases[] = {
        { "app.lumaro.game", "app.lumaro" },
        { "app.lumaro.tools", "app.lumaro" },
        { "app.lumaro", "app" },
        { "standalone", "standalone" },
        { ".hidden", ".hidden" },
        { "", "" },
    };
    for (const auto& [bundle, vendor] : cases) {
        EXPECT_EQ(VendorIdentifier::vendorOf(bundle), vendor) << bundle;
    }
    // An empty bundle identifier has an empty vendor, and no identifier is made for it.
    EXPECT_FALSE(VendorIdentifier::forBundleIdentifier(""));
}

TEST_F(VendorIdentifierTests, OneRandomIdentifierPerVendorKeptUntilTheDeviceIsReset) {
    const std::string game = identifier("app.lumaro.game");
    // 36 characters: 32 hex digits plus four dashes, at positions 8, 13, 18 and 23.
    ASSERT_EQ(game.size(), 36u);
    // Parsing and printing again gives the same text, so the string is in canonical form.
    EXPECT_EQ(UUID::fromString(game)->uuidString(), game);
    EXPECT_EQ(game[14], '4');  // a random identifier
    for (std::size_t dash : { 8, 13, 18, 23 }) {
        EXPECT_EQ(game[dash], '-');
    }

    // Asked again (as a later launch does, from the device's settings) and by another application of
    // the vendor: the same. Another vendor: another.
    EXPECT_EQ(identifier("app.lumaro.game"), game);
    // Another application of the same vendor shares the identifier, because it is stored under the
    // vendor rather than the bundle.
    EXPECT_EQ(identifier("app.lumaro.tools"), game);
    const std::string other = identifier("org.example.app");
    EXPECT_NE(other, game);
    EXPECT_EQ(identifier("org.example.other"), other);

    // The device's own settings, readable by no one else.
    struct stat status {};
    ASSERT_EQ(::stat(settingsFile().c_str(), &status), 0);
    // Masking with 0777 drops the file-type bits, leaving only permissions, which must be owner
    // read and write.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Reset: a new identifier, kept from then on.
    std::filesystem::remove_all(device.path() / "settings");
    const std::string renewed = identifier("app.lumaro.game");
    EXPECT_NE(renewed, game);
    EXPECT_EQ(identifier("app.lumaro.tools"), renewed);
}

TEST_F(VendorIdentifierTests, UnreadableSettingsAreStartedAnew) {
    const std::string before = identifier("app.lumaro.game");
    // A file that is not a property list, one whose root is an array, and one whose value is not
    // UUID text. Each must be replaced by a new identifier that then stays stable.
    const char* unreadable[] = {
        "not a property list",
        R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)",
        R"(<?xml version="1.0"?><plist version="1.0"><dict><key>app.lumaro</key><string>1234</string></dict></plist>)",
    };
    for (const char* contents : unreadable) {
        SCOPED_TRACE(contents);
        // Overwrites the stored settings with the broken contents before asking again.
        ASSERT_TRUE(platform::FileManager::defaultManager().createFile(
            settingsFile(), platform::Data(contents, contents + std::strlen(contents))));
        const std::string after = identifier("app.lumaro.game");
        EXPECT_NE(after, before);
        EXPECT_TRUE(UUID::fromString(after));
        EXPECT_EQ(identifier("app.lumaro.game"), after);
    }
}

}  // namespace
