/*
 * Tests how PowerSupply turns a fake sysfs power_supply folder into a battery level.
 * systemBatteryLevel takes a tree root and gives the mean of the readable Battery capacities as a
 * fraction of full, or nothing when there are none. batteryLevel adds a DeviceProfile on top and
 * picks, in order, monitoring switched off, a simulated battery, a real battery, or the profile's
 * own level.
 */
#include <gtest/gtest.h>

#include "platform/device/PowerSupply.h"
#include "tests/platform/device/FakeTree.h"

using lumaro::testing::FakeTree;
using platform::DeviceProfile;
using platform::PowerSupply;

namespace {

// Writes one supply folder with a type file. Capacity and scope files are written only when their
// text is non-empty, so a case can leave them out entirely.
void addSupply(const FakeTree& tree,
               const std::string& name,
               const std::string& type,
               const std::string& capacity,
               const std::string& scope = "") {
    auto dir = std::filesystem::path("class/power_supply") / name;
    tree.write(dir / "type", type + "\n");
    if (!capacity.empty()) {
        tree.write(dir / "capacity", capacity + "\n");
    }
    if (!scope.empty()) {
        tree.write(dir / "scope", scope + "\n");
    }
}

}  // namespace

TEST(PowerSupply, ReadsTheMachinesBatteriesOnly) {
    struct Case {
        const char* what;
        std::function<void(const FakeTree&)> setUp;
        // Expected fraction of full, or nullopt when no machine battery should be found.
        std::optional<float> level;
    };
    const Case cases[] {
        { "no power-supply class", [](const FakeTree&) {}, std::nullopt },
        { "mains only", [](const FakeTree& t) { addSupply(t, "AC", "Mains", ""); }, std::nullopt },
        { "one battery",
          [](const FakeTree& t) {
              addSupply(t, "AC", "Mains", "");
              addSupply(t, "BAT0", "Battery", "37");
          },
          0.37F },
        { "two batteries: their mean",
          [](const FakeTree& t) {
              addSupply(t, "BAT0", "Battery", "40");
              // (40 + 61) / 2 = 50.5 percent, so 0.505. A scope of System still counts as the
              // machine's.
              addSupply(t, "BAT1", "Battery", "61", "System");
          },
          0.505F },
        { "a mouse's battery is not the machine's",
          [](const FakeTree& t) { addSupply(t, "hid-mouse-battery", "Battery", "5", "Device"); },
          std::nullopt },
        { "unreadable capacities are skipped",
          [](const FakeTree& t) {
              // "full" is not a number, 250 is over 100 percent, and BAT2 has no capacity file.
              // All three are dropped, leaving only 100, so the level is 1.0.
              addSupply(t, "BAT0", "Battery", "full");
              addSupply(t, "BAT1", "Battery", "250");
              addSupply(t, "BAT2", "Battery", "");
              addSupply(t, "BAT3", "Battery", "100");
          },
          1.0F },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTree tree;
        c.setUp(tree);
        auto level = PowerSupply::systemBatteryLevel(tree.root());
        // Presence is compared first, so the float comparison runs only when both sides hold a
        // value.
        ASSERT_EQ(level.has_value(), c.level.has_value());
        if (level) {
            EXPECT_FLOAT_EQ(*level, *c.level);
        }
    }
}

TEST(PowerSupply, DeviceLevelFollowsMonitoringThenMachineThenProfile) {
    FakeTree withBattery;
    addSupply(withBattery, "BAT0", "Battery", "80");
    FakeTree without;

    DeviceProfile profile;
    profile.battery.level = 0.25F;

    profile.battery.monitoringEnabled = false;
    // With monitoring off the result is -1, even though the tree holds an 80 percent battery.
    EXPECT_EQ(PowerSupply::batteryLevel(profile, withBattery.root()), -1.0F) << "monitoring off: unknown";

    profile.battery.monitoringEnabled = true;
    EXPECT_FLOAT_EQ(PowerSupply::batteryLevel(profile, withBattery.root()), 0.8F) << "the real battery wins";
    EXPECT_FLOAT_EQ(PowerSupply::batteryLevel(profile, without.root()), 0.25F) << "no battery: the profile";

    // simulated makes the profile's 0.25 win over the real 80 percent battery.
    profile.battery.simulated = true;
    EXPECT_FLOAT_EQ(PowerSupply::batteryLevel(profile, withBattery.root()), 0.25F)
        << "simulated: the profile";

    // Fields are set in brace order of declaration. With level -1 and no real battery there is
    // nothing to report, so -1 comes back.
    profile.battery = { -1, true, false };
    EXPECT_EQ(PowerSupply::batteryLevel(profile, without.root()), -1.0F) << "nothing known";
}
