/*
 * Tests DeviceProfile, the process-wide description of the simulated device. It covers the
 * built-in named profiles and load, which picks one and merges a JSON override file on top. It
 * also covers withOverrides, which checks each field and names bad ones by their path, numeric OS
 * version checks, and the current profile with its observers and cross-thread reads. The fixture
 * saves current() before each test and restores it in TearDown, because setCurrent and update
 * change state that every other test reads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "tests/platform/device/FakeTree.h"

using platform::DeviceProfile;
using platform::EdgeInsets;
using platform::LocationAuthorizationStatus;
using platform::NetworkMode;
using platform::PhotoAuthorizationStatus;
using platform::Size;
using platform::UserInterfaceIdiom;

namespace {

// Puts the process's profile back after each test.
class DeviceProfileTest : public ::testing::Test {
protected:
    void TearDown() override { DeviceProfile::setCurrent(m_saved); }

private:
    // Initialised when the fixture object is built, before the test body runs, so it holds the
    // profile as it was before the test changed it.
    DeviceProfile m_saved { DeviceProfile::current() };
};

// Fixture JSON files are found from the source folder macro, so the tests don't depend on the
// working folder.
std::filesystem::path fixtures() {
    return std::filesystem::path(LUMARO_SOURCE_DIR) / "tests/platform/device/fixtures";
}

}  // namespace

TEST_F(DeviceProfileTest, NamedProfilesDescribeTheirDevices) {
    struct Case {
        const char* name;
        UserInterfaceIdiom idiom;
        Size bounds;
        double scale;
        Size nativeBounds;
        EdgeInsets insets;
        double statusBar;
        const char* model;
    };
    // Each profile's native bounds are its point bounds times its scale: 390 by 844 at 3 gives
    // 1170 by 2532, and 375 by 667 at 2 gives 750 by 1334.
    const Case cases[] {
        { "iphone",
          UserInterfaceIdiom::Phone,
          { 390, 844 },
          3,
          { 1170, 2532 },
          { 47, 0, 34, 0 },
          47,
          "iPhone" },
        { "iphone-se",
          UserInterfaceIdiom::Phone,
          { 375, 667 },
          2,
          { 750, 1334 },
          { 20, 0, 0, 0 },
          20,
          "iPhone" },
        { "iphone-max",
          UserInterfaceIdiom::Phone,
          { 414, 896 },
          3,
          { 1242, 2688 },
          { 44, 0, 34, 0 },
          44,
          "iPhone" },
        { "ipad", UserInterfaceIdiom::Pad, { 1024, 1366 }, 2, { 2048, 2732 }, { 24, 0, 20, 0 }, 24, "iPad" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = DeviceProfile::named(c.name);
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->profileName, c.name);
        EXPECT_EQ(profile->idiom, c.idiom);
        EXPECT_EQ(profile->screen.bounds, c.bounds);
        EXPECT_EQ(profile->screen.scale, c.scale);
        EXPECT_EQ(profile->screen.nativeBounds, c.nativeBounds);
        EXPECT_EQ(profile->screen.safeAreaInsets, c.insets);
        EXPECT_EQ(profile->screen.statusBarHeight, c.statusBar);
        EXPECT_EQ(profile->model, c.model);
        // machine must start with the model name; rfind at position 0 only matches a prefix.
        EXPECT_EQ(profile->machine.rfind(c.model, 0), 0U) << profile->machine;
        EXPECT_FALSE(profile->deviceName.empty());
        EXPECT_EQ(profile->systemVersion, "16.4");
        EXPECT_EQ(profile->preferredLanguages, std::vector<std::string> { "en-US" });
        // Every built-in profile reports a battery level of -1.
        EXPECT_EQ(profile->battery.level, -1.0F);
        EXPECT_EQ(profile->networkMode, NetworkMode::Auto);
    }
    EXPECT_EQ(DeviceProfile::named("iphone")->machine, "iPhone14,5");
    EXPECT_EQ(DeviceProfile::named("iphone")->telephonyServices.at(0).radioAccessTechnology,
              "CTRadioAccessTechnologyLTE");
    EXPECT_TRUE(DeviceProfile::named("ipad")->telephonyServices.empty());
    // An unknown name gives an empty result rather than a fallback profile.
    EXPECT_FALSE(DeviceProfile::named("iphone-xl"));
    // The names come in the table's order, not sorted; sorted, ipad would come first.
    EXPECT_EQ(DeviceProfile::profileNames(),
              (std::vector<std::string> { "iphone", "iphone-se", "iphone-max", "ipad" }));
}

TEST_F(DeviceProfileTest, LoadChoosesTheDefaultOrNamedProfileAndRejectsUnknownNames) {
    // With neither a name nor a file, load answers the phone profile.
    EXPECT_EQ(DeviceProfile::load(std::nullopt, std::nullopt).profile, DeviceProfile::named("iphone"));
    EXPECT_EQ(DeviceProfile::load("ipad", std::nullopt).profile, DeviceProfile::named("ipad"));
    auto unknown = DeviceProfile::load("pixel", std::nullopt);
    EXPECT_FALSE(unknown);
    // The error quotes the bad name and lists the known ones, iphone-se among them.
    EXPECT_NE(unknown.error.find("\"pixel\""), std::string::npos) << unknown.error;
    EXPECT_NE(unknown.error.find("iphone-se"), std::string::npos) << unknown.error;
}

TEST_F(DeviceProfileTest, ProfileFileOverridesOnlyTheFieldsItSets) {
    // The file is applied on top of the named base, so anything it leaves out keeps the base
    // value.
    auto result = DeviceProfile::load("iphone-max", fixtures() / "field-phone.json");
    ASSERT_TRUE(result) << result.error;
    const DeviceProfile& p = *result.profile;
    auto base = *DeviceProfile::named("iphone-max");

    EXPECT_EQ(p.deviceName, "Field Phone");
    EXPECT_EQ(p.systemVersion, "14.0");
    // Objects merge field by field: only the height and the top inset change.
    EXPECT_EQ(p.screen.bounds, (Size { 414, 800 }));
    EXPECT_EQ(p.screen.safeAreaInsets, (EdgeInsets { 50, 0, 34, 0 }));
    // Fields the file doesn't mention, such as native bounds and machine, stay as they are in
    // iphone-max.
    EXPECT_EQ(p.screen.nativeBounds, base.screen.nativeBounds);
    EXPECT_EQ(p.machine, base.machine);
    EXPECT_FLOAT_EQ(p.battery.level, 0.37F);
    EXPECT_TRUE(p.battery.simulated);
    EXPECT_FALSE(p.battery.monitoringEnabled);
    ASSERT_EQ(p.telephonyServices.size(), 2U);
    EXPECT_EQ(p.telephonyServices[0].identifier, "serviceSubscriberCellularProvider");
    EXPECT_EQ(p.telephonyServices[0].radioAccessTechnology, "CTRadioAccessTechnologyNR");
    EXPECT_EQ(p.telephonyServices[0].carrierName, "Example Mobile");
    // A service may leave its carrier name out entirely.
    EXPECT_EQ(p.telephonyServices[1].carrierName, std::nullopt);
    EXPECT_EQ(p.networkMode, NetworkMode::Cellular);
    EXPECT_EQ(p.location.authorization, LocationAuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_TRUE(p.location.servicesEnabled);
    ASSERT_TRUE(p.location.coordinate);
    EXPECT_DOUBLE_EQ(p.location.coordinate->latitude, 48.2082);
    ASSERT_EQ(p.location.placemarks.size(), 1U);
    EXPECT_EQ(p.location.placemarks[0].locality, "Vienna");
    EXPECT_EQ(p.photoLibrary.requestAnswers,
              (std::vector { PhotoAuthorizationStatus::NotDetermined, PhotoAuthorizationStatus::Denied }));

    // Null clears an optional value; an empty object changes nothing.
    auto cleared = DeviceProfile::withOverrides(p, R"({"location": {"coordinate": null}, "screen": {}})");
    ASSERT_TRUE(cleared) << cleared.error;
    EXPECT_FALSE(cleared.profile->location.coordinate);
    // An empty nested object merges nothing, so the screen is unchanged, and an empty top-level
    // object gives back the base profile as it was.
    EXPECT_EQ(cleared.profile->screen, p.screen);
    EXPECT_EQ(DeviceProfile::withOverrides(base, "{}").profile, base);
}

TEST_F(DeviceProfileTest, BadProfileFilesAreErrorsThatNameTheProblem) {
    struct Case {
        const char* json;
        const char* expected;  // part of the message
    };
    // Each bad override must fail, and its message must contain the expected part. Fields are
    // named by their dotted path, with [n] for array elements, so a mistake deep in nested JSON
    // can be found.
    const Case cases[] {
        { R"({"deviceNme": "x"})", "unknown field \"deviceNme\"" },
        { R"({"screen": {"scal": 2}})", "unknown field \"screen.scal\"" },
        { R"({"screen": {"safeAreaInsets": {"middle": 1}}})",
          "unknown field \"screen.safeAreaInsets.middle\"" },
        { R"({"telephonyServices": [{"identifier": "a", "radioAccessTechnology": "b", "carrier": "c"}]})",
          "unknown field \"telephonyServices[0].carrier\"" },
        { R"({"screen": {"scale": "3"}})", "field \"screen.scale\" must be a number" },
        { R"({"screen": {"scale": 0}})", "field \"screen.scale\" must be between" },
        { R"({"screen": {"bounds": {"width": -1}}})", "field \"screen.bounds.width\"" },
        { R"({"battery": {"level": 1.5}})", "field \"battery.level\"" },
        { R"({"battery": {"level": -0.5}})", "field \"battery.level\"" },
        { R"({"battery": {"monitoringEnabled": 1}})",
          "field \"battery.monitoringEnabled\" must be true or false" },
        { R"({"idiom": "watch"})", "field \"idiom\" must be one of \"phone\", \"pad\", \"unspecified\"" },
        { R"({"networkMode": "ethernet"})", "field \"networkMode\" must be one of" },
        { R"({"location": {"authorization": 3}})", "field \"location.authorization\" must be one of" },
        { R"({"location": {"coordinate": {"latitude": 91, "longitude": 0}}})",
          "location.coordinate.latitude" },
        { R"({"location": {"coordinate": {"latitude": 1}}})", "needs \"latitude\" and \"longitude\"" },
        { R"({"photoLibrary": {"requestAnswers": []}})", "photoLibrary.requestAnswers" },
        { R"({"systemVersion": "sixteen"})", "field \"systemVersion\"" },
        { R"({"systemVersion": 16.4})", "field \"systemVersion\" must be a string" },
        { R"({"preferredLanguages": "en-US"})", "field \"preferredLanguages\"" },
        { R"({"telephonyServices": [{"identifier": "a"}]})",
          "needs \"identifier\" and \"radioAccessTechnology\"" },
        { R"([1, 2])", "must be a JSON object" },
        { R"({"deviceName": "x",})", "not valid JSON" },
        { "", "not valid JSON" },
    };
    auto base = *DeviceProfile::named("iphone");
    // Every case applies its JSON to the same phone profile. The cases include wrong types,
    // out-of-range values such as scale 0 or battery level 1.5, half of a required pair, a root
    // that isn't an object, a trailing comma and an empty string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto result = DeviceProfile::withOverrides(base, c.json);
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find(c.expected), std::string::npos) << result.error;
    }
}

TEST_F(DeviceProfileTest, FileErrorsNameTheFile) {
    lumaro::testing::FakeTree tree;
    // screen.insets is a near miss for safeAreaInsets; the error names the file and the bad path,
    // and lists the known screen fields.
    tree.write("typo.json", R"({"screen": {"insets": {}}})");
    auto typo = DeviceProfile::load("iphone", tree.root() / "typo.json");
    EXPECT_FALSE(typo);
    EXPECT_NE(typo.error.find("typo.json"), std::string::npos) << typo.error;
    EXPECT_NE(typo.error.find("\"screen.insets\""), std::string::npos) << typo.error;
    EXPECT_NE(typo.error.find("safeAreaInsets"), std::string::npos)
        << "lists the known fields: " << typo.error;

    // A file that doesn't exist is an error naming it, not a quiet fallback to the named profile.
    auto missing = DeviceProfile::load("iphone", tree.root() / "missing.json");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("missing.json"), std::string::npos) << missing.error;
}

TEST_F(DeviceProfileTest, OSVersionComparisonsAreNumeric) {
    struct Case {
        const char* version;
        int major;
        int minor;
        bool atLeast;
    };
    // Versions compare part by part as numbers. 13.10 is at least 13.9 though it sorts lower as
    // text, and 14.0.1 is below 14.1 because its minor part is 0. Missing parts count as 0, so ""
    // is at least 0.0 but not 1.0.
    const Case cases[] {
        { "16.4", 16, 4, true },    { "16.4", 16, 5, false },  { "16.4", 17, 0, false },
        { "16.4", 15, 9, true },    { "14.0", 14, 1, false },  { "14.1", 14, 1, true },
        { "14.0.1", 14, 1, false }, { "14.2.1", 14, 1, true }, { "15", 14, 1, true },
        { "14", 14, 1, false },     { "14", 14, 0, true },     { "9.3", 14, 1, false },
        { "10.0", 9, 3, true },     { "13.10", 13, 9, true },  { "", 0, 0, true },
        { "", 1, 0, false },
    };
    // A default-built profile serves as a holder; only systemVersion changes from case to case.
    DeviceProfile profile;
    for (const auto& c : cases) {
        profile.systemVersion = c.version;
        EXPECT_EQ(profile.isOSVersionAtLeast(c.major, c.minor), c.atLeast)
            << c.version << " >= " << c.major << "." << c.minor;
    }
}

TEST_F(DeviceProfileTest, ChangesReachObserversUntilTheyAreRemoved) {
    std::vector<std::string> seen;
    // While registered, the observer is called with the new profile on each setCurrent and update.
    auto id = DeviceProfile::addObserver([&](const DeviceProfile& p) { seen.push_back(p.deviceName); });

    auto pad = *DeviceProfile::named("ipad");
    DeviceProfile::setCurrent(pad);
    EXPECT_EQ(DeviceProfile::current(), pad);
    // update edits the current profile through the lambda; untouched fields such as the idiom stay
    // as the pad profile set them.
    DeviceProfile::update([](DeviceProfile& p) {
        p.deviceName = "Renamed";
        p.battery.monitoringEnabled = true;
    });
    EXPECT_EQ(DeviceProfile::current().deviceName, "Renamed");
    EXPECT_TRUE(DeviceProfile::current().battery.monitoringEnabled);
    EXPECT_EQ(DeviceProfile::current().idiom, UserInterfaceIdiom::Pad);

    DeviceProfile::removeObserver(id);
    DeviceProfile::setCurrent(*DeviceProfile::named("iphone"));
    // Two calls reached the observer: setCurrent(pad) with the pad's own device name, then update
    // with Renamed. The last setCurrent came after the observer was removed.
    EXPECT_EQ(seen, (std::vector<std::string> { "Lumaro's iPad", "Renamed" }));
}

TEST_F(DeviceProfileTest, ReadersOnOtherThreadsSeeWholeProfiles) {
    auto phone = *DeviceProfile::named("iphone");
    auto pad = *DeviceProfile::named("ipad");
    // done stops the readers, and torn counts snapshots that match neither profile; both are
    // atomics because the main thread and three readers share them.
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    std::vector<std::thread> readers;
    readers.reserve(3);
    for (int i = 0; i < 3; ++i) {
        // A snapshot holding part of one profile and part of the other compares unequal to both.
        readers.emplace_back([&] {
            while (!done) {
                auto p = DeviceProfile::current();
                if (p != phone && p != pad) {
                    ++torn;
                }
            }
        });
    }
    // 2000 switches between pad and phone give the readers many chances to read while a write is
    // in progress.
    for (int i = 0; i < 2000; ++i) {
        DeviceProfile::setCurrent(i % 2 == 0 ? pad : phone);
    }
    done = true;
    // Joining before the check makes every reader's count final.
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(torn, 0);
}
