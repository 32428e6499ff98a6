/*
 * Tests the shared QuorvelUtils helpers, most of which read device facts from the current
 * DeviceProfile. They cover report-kind flags parsed from the typeMultiple text, log printing
 * gated by logEnabled, null-text recognition, and root view controller and key window lookup tied
 * to application state. They also cover radio and internet type names, memory and battery texts,
 * device, carrier and application-version reads, and an alert requested off the main thread. Tests
 * change the profile through DeviceProfile::update, and the fixture puts the saved profile back in
 * TearDown. Pure formatting helpers are called statically in tests that do not use the fixture.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/bugreporter/service/QuorvelTestFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

using platform::DeviceProfile;
using platform::NetworkMode;
using quorvel::QuorvelStorageKeys;
using quorvel::QuorvelUtils;

// utils() returns the shared instance, so every test here works on the same object and differs
// only by what is in the store and the profile.
class QuorvelUtilsTest : public quorvel_test::QuorvelTestFixture {
protected:
    QuorvelUtils& utils() { return *QuorvelUtils::sharedInstance(); }

    // Replaces the system version and the whole telephony service list in one update; both
    // arguments are moved in.
    static void setServices(std::string version, std::vector<DeviceProfile::TelephonyService> services) {
        DeviceProfile::update([&](DeviceProfile& profile) {
            profile.systemVersion = std::move(version);
            profile.telephonyServices = std::move(services);
        });
    }
};

// The table expects "1" to turn on all three kinds, "2" bug reports, "3" sessions and "4" crash
// reports, wherever they appear. So "23" enables bug reports and sessions but not crash reports,
// and commas or spaces change nothing.
TEST_F(QuorvelUtilsTest, ReportKindsAreTestedByContainment) {
    struct Case {
        std::optional<std::string> kinds;
        bool bugReport, session, crashReport;
    };
    const std::vector<Case> cases = {
        { std::nullopt, false, false, false },
        { "", false, false, false },
        { "1", true, true, true },
        { "10", true, true, true },
        { "421", true, true, true },
        { "23", true, true, false },
        { "5", false, false, false },
        { "4,2", true, false, true },
        { "3 3", false, true, false },
    };
    // The key is set or removed on every pass, so no case inherits the previous one's value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kinds.value_or("<missing>"));
        if (c.kinds) {
            defaults().setString(QuorvelStorageKeys::typeMultiple, *c.kinds);
        } else {
            defaults().removeObject(QuorvelStorageKeys::typeMultiple);
        }
        EXPECT_EQ(utils().isBugReportTypeEnabled(), c.bugReport);
        EXPECT_EQ(utils().isSessionTypeEnabled(), c.session);
        EXPECT_EQ(utils().isCrashReportTypeEnabled(), c.crashReport);
    }
}

// The first call runs with the key absent, so an absent flag counts as off. Later, an empty
// message still prints its newline, and nothing reaches the log channel.
TEST_F(QuorvelUtilsTest, LogPrinterWritesTheLineOnlyWhileEnabled) {
    platform::OutputCapture capture;
    utils().printLog("QUORVEL-API-ERROR : before");
    defaults().setBool(QuorvelStorageKeys::logEnabled, false);
    utils().printLog("QUORVEL-API-ERROR : off");
    EXPECT_EQ(capture.standardOutput(), "");

    defaults().setBool(QuorvelStorageKeys::logEnabled, true);
    utils().printLog("QUORVEL-API-SUCCESS : first");
    utils().printLog("");
    EXPECT_EQ(capture.standardOutput(), "QUORVEL-API-SUCCESS : first\n\n");
    EXPECT_EQ(capture.logMessages(), "");
}

// Only exact, case-sensitive matches count: absent, empty, "NULL", "(null)", "<null>", "NaN" and
// "n" are null. "null", "Null", "N", "NAN", a trailing space or a lone space are not.
TEST_F(QuorvelUtilsTest, NullTexts) {
    struct Case {
        std::optional<std::string> text;
        bool isNull;
    };
    const std::vector<Case> cases = {
        { std::nullopt, true }, { "", true },   { "NULL", true }, { "(null)", true }, { "<null>", true },
        { "NaN", true },        { "n", true },  { " ", false },   { "null", false },  { "Null", false },
        { "nil", false },       { "N", false }, { "NAN", false }, { "NULL ", false }, { "a n", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utils().isNullString(c.text), c.isNull) << c.text.value_or("<absent>");
    }
}

// The test needs the shared application to start with no windows; both lookups must then return
// nullptr rather than fail.
TEST_F(QuorvelUtilsTest, RootViewControllerAndKeyWindow) {
    auto& application = platform::Application::shared();
    // No windows at all.
    ASSERT_TRUE(application.windows().empty());
    EXPECT_EQ(utils().rootViewController(), nullptr);
    EXPECT_EQ(utils().keyWindow(), nullptr);

    // The first window decides, even without a root view controller.
    auto first = platform::Window::create();
    // The second window has a root view controller, yet the result stays nullptr, because only the
    // first window is consulted.
    auto second = platform::Window::create();
    second->setRootViewController(platform::ViewController::create());
    EXPECT_EQ(utils().rootViewController(), nullptr);

    auto root = platform::ViewController::create();
    first->setRootViewController(root);
    first->makeKeyAndVisible();
    EXPECT_EQ(utils().rootViewController(), root);

    // Only a foreground-active scene has a key window to offer.
    ASSERT_EQ(application.applicationState(), platform::ApplicationState::inactive);
    EXPECT_EQ(utils().keyWindow(), nullptr);
    application.becomeActive();
    EXPECT_EQ(utils().keyWindow(), first);
    // Making the second window key moves the answer to it.
    second->makeKeyAndVisible();
    EXPECT_EQ(utils().keyWindow(), second);
    application.resignActive();
    // Once in the background there is no key window again; the next line brings the application
    // back to the foreground before the test ends.
    application.enterBackground();
    EXPECT_EQ(utils().keyWindow(), nullptr);
    application.enterForeground();
}

// Names match exactly and case-sensitively, and eHRPD maps to "3G (HRPD)". The two NR names need
// system version 14.1 or later, so 14.0 and 13.7 give "UNKNOWN". With several services, only the
// first listed decides, even when it is unknown, as in the Future-then-LTE case.
TEST_F(QuorvelUtilsTest, RadioTechnologyNames) {
    struct Case {
        const char* version;
        std::vector<std::string> technologies;  // one cellular service each, in listed order
        const char* name;
    };
    const std::vector<Case> cases = {
        { "17.0", {}, "UNKNOWN" },
        { "17.0", { "" }, "UNKNOWN" },
        { "17.0", { "CTRadioAccessTechnologyGPRS" }, "2G (GPRS)" },
        { "17.0", { "CTRadioAccessTechnologyEdge" }, "2G (Edge)" },
        { "17.0", { "CTRadioAccessTechnologyCDMA1x" }, "2G (CDMA1x)" },
        { "17.0", { "CTRadioAccessTechnologyWCDMA" }, "3G (WCDMA)" },
        { "17.0", { "CTRadioAccessTechnologyHSUPA" }, "3G (HSUPA)" },
        { "17.0", { "CTRadioAccessTechnologyHSDPA" }, "3G (HSDPA)" },
        { "17.0", { "CTRadioAccessTechnologyCDMAEVDORev0" }, "3G (CDMAEVDORev0)" },
        { "17.0", { "CTRadioAccessTechnologyCDMAEVDORevA" }, "3G (CDMAEVDORevA)" },
        { "17.0", { "CTRadioAccessTechnologyCDMAEVDORevB" }, "3G (CDMAEVDORevB)" },
        { "17.0", { "CTRadioAccessTechnologyeHRPD" }, "3G (HRPD)" },
        { "17.0", { "CTRadioAccessTechnologyLTE" }, "4G (LTE)" },
        { "17.0", { "CTRadioAccessTechnologyLTE " }, "UNKNOWN" },
        { "17.0", { "ctradioaccesstechnologylte" }, "UNKNOWN" },
        { "14.1", { "CTRadioAccessTechnologyNRNSA" }, "5G (NRNSA)" },
        { "14.1", { "CTRadioAccessTechnologyNR" }, "5G (NR)" },
        { "14.0", { "CTRadioAccessTechnologyNRNSA" }, "UNKNOWN" },
        { "14.0", { "CTRadioAccessTechnologyNR" }, "UNKNOWN" },
        { "13.7", { "CTRadioAccessTechnologyNR" }, "UNKNOWN" },
        { "14.0", { "CTRadioAccessTechnologyLTE" }, "4G (LTE)" },
        { "17.0", { "CTRadioAccessTechnologyLTE", "CTRadioAccessTechnologyWCDMA" }, "4G (LTE)" },
        { "17.0", { "CTRadioAccessTechnologyWCDMA", "CTRadioAccessTechnologyLTE" }, "3G (WCDMA)" },
        { "17.0", { "CTRadioAccessTechnologyFuture", "CTRadioAccessTechnologyLTE" }, "UNKNOWN" },
    };
    for (const auto& c : cases) {
        std::vector<DeviceProfile::TelephonyService> services;
        // Gives each service a distinct identifier: the first is "0000000100000001", the second
        // ends in 2.
        int index = 1;
        for (const auto& technology : c.technologies) {
            // The carrier name is left absent because only the radio technology matters here.
            services.push_back({ "000000010000000" + std::to_string(index++), technology, std::nullopt });
        }
        setServices(c.version, services);
        EXPECT_EQ(utils().radioTechnologyName(), c.name)
            << c.version << " " << (c.technologies.empty() ? "<none>" : c.technologies.front());
    }
}

// Wi-Fi gives "Wi-fi" whatever the cellular service. Cellular gives the radio technology name, or
// "UNKNOWN" with no service or too old a version for NR. No network gives an empty string.
TEST_F(QuorvelUtilsTest, InternetTypes) {
    struct Case {
        NetworkMode mode;
        const char* version;
        const char* technology;  // empty: no cellular service
        const char* type;
    };
    const std::vector<Case> cases = {
        { NetworkMode::WiFi, "17.0", "CTRadioAccessTechnologyLTE", "Wi-fi" },
        { NetworkMode::WiFi, "17.0", "", "Wi-fi" },
        { NetworkMode::Cellular, "17.0", "CTRadioAccessTechnologyLTE", "4G (LTE)" },
        { NetworkMode::Cellular, "14.0", "CTRadioAccessTechnologyNR", "UNKNOWN" },
        { NetworkMode::Cellular, "14.1", "CTRadioAccessTechnologyNR", "5G (NR)" },
        { NetworkMode::Cellular, "17.0", "", "UNKNOWN" },
        { NetworkMode::None, "17.0", "CTRadioAccessTechnologyLTE", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(platform::toString(c.mode)) + " " + c.version + " " + c.technology);
        DeviceProfile::update([&](DeviceProfile& profile) {
            profile.networkMode = c.mode;
            profile.systemVersion = c.version;
            profile.telephonyServices.clear();
            // Tests the first character, so an empty technology string means no cellular service
            // at all.
            if (*c.technology) {
                profile.telephonyServices.push_back({ "0000000100000001", c.technology, std::nullopt });
            }
        });
        EXPECT_EQ(utils().internetType(), c.type);
    }
    // A monitor that could not be made: as offline.
    EXPECT_EQ(QuorvelUtils::internetType(nullptr), "");
}

// The call runs on a worker thread and writes into the captured string; join() finishes before the
// result is read.
TEST_F(QuorvelUtilsTest, InternetTypeFromABackgroundThread) {
    DeviceProfile::update([](DeviceProfile& profile) { profile.networkMode = NetworkMode::WiFi; });
    std::string type;
    std::thread worker([&] { type = utils().internetType(); });
    worker.join();
    EXPECT_EQ(type, "Wi-fi");
}

// The table expects bytes divided by 1,000,000 and truncated, shown with ".0": 1999999 gives "1.0"
// and 152400000 gives "152.0". An absent value gives "0.0". The live reading must be non-zero and
// keep the same ".0" form.
TEST(QuorvelUtilsDeviceTextTest, MemoryTexts) {
    struct Case {
        std::optional<std::uint64_t> bytes;
        const char* text;
    };
    const std::vector<Case> cases = {
        { std::nullopt, "0.0" },
        { 0, "0.0" },
        { 999999, "0.0" },
        { 1000000, "1.0" },
        { 1999999, "1.0" },
        { 152400000, "152.0" },
        { 4096000000000, "4096000.0" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuorvelUtils::memoryText(c.bytes), c.text) << c.bytes.value_or(0);
    }
    auto live = QuorvelUtils::sharedInstance()->memory();
    EXPECT_NE(live, "0.0");
    EXPECT_EQ(live.substr(live.size() - 2), ".0");
}

// The expected texts match multiplying by 100 in float and printing the widened double. 0.15F ×
// 100 rounds to the float 15.000000953674316, while 0.37F × 100 rounds to exactly 37. A level of
// -1 passes through as "-100.0".
TEST(QuorvelUtilsDeviceTextTest, BatteryTexts) {
    struct Case {
        float level;
        const char* text;
    };
    const std::vector<Case> cases = {
        { 0.37F, "37.0" },   { 0.15F, "15.000000953674316" },
        { -1.0F, "-100.0" }, { 1.0F, "100.0" },
        { 0.0F, "0.0" },     { 0.5F, "50.0" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuorvelUtils::batteryLevelText(c.level), c.text) << c.level;
    }
}

// Monitoring starts out off in this profile, so the check after the read shows that batteryLevel()
// turned it on.
TEST_F(QuorvelUtilsTest, BatteryLevelSwitchesMonitoringOn) {
    DeviceProfile::update([](DeviceProfile& profile) { profile.battery = { 0.15F, false, true }; });
    EXPECT_EQ(utils().batteryLevel(), "15.000000953674316");
    EXPECT_TRUE(DeviceProfile::current().battery.monitoringEnabled);

    // With monitoring now on, a level of -1 is still formatted like any other value.
    DeviceProfile::update([](DeviceProfile& profile) { profile.battery.level = -1; });
    EXPECT_EQ(utils().batteryLevel(), "-100.0");
}

// With this profile, deviceModelText() shows the device name on both sides of " -- ".
TEST_F(QuorvelUtilsTest, DeviceNamesAndVersion) {
    DeviceProfile::update([](DeviceProfile& profile) {
        profile.deviceName = "Office iPad";
        profile.systemVersion = "17.0";
    });
    EXPECT_EQ(utils().deviceName(), "Office iPad");
    EXPECT_EQ(utils().deviceModelText(), "Office iPad -- Office iPad");
    EXPECT_EQ(utils().osVersion(), "17.0");
}

// Only the service whose identifier is "serviceSubscriberCellularProvider" supplies the carrier.
// Names on other services are ignored, and that service without a name gives "".
TEST_F(QuorvelUtilsTest, CarrierNameComesOnlyFromTheProviderKey) {
    struct Case {
        std::vector<DeviceProfile::TelephonyService> services;
        const char* name;
    };
    const std::vector<Case> cases = {
        { {}, "" },
        { { { "0000000100000001", "CTRadioAccessTechnologyLTE", "Carrier One" } }, "" },
        { { { "serviceSubscriberCellularProvider", "CTRadioAccessTechnologyLTE", std::nullopt } }, "" },
        { { { "0000000100000001", "CTRadioAccessTechnologyLTE", "Carrier One" },
            { "serviceSubscriberCellularProvider", "CTRadioAccessTechnologyLTE", "Carrier Two" } },
          "Carrier Two" },
    };
    for (const auto& c : cases) {
        setServices("17.0", c.services);
        EXPECT_EQ(utils().carrierName(), c.name);
    }
}

// Only a string under CFBundleShortVersionString counts. A missing file, a non-dictionary, only
// CFBundleVersion, or a number all give "".
TEST(QuorvelUtilsApplicationVersionTest, OnlyATextCounts) {
    struct Case {
        const char* name;
        std::optional<platform::PlistValue> info;  // none: no Info.plist
        const char* version;
    };
    const std::vector<Case> cases = {
        { "no Info.plist", std::nullopt, "" },
        { "not a dictionary", platform::PlistValue(platform::PlistArray { "1.2" }), "" },
        { "no key", platform::PlistValue(platform::PlistDictionary { { "CFBundleVersion", "7" } }), "" },
        { "a number", platform::PlistValue(platform::PlistDictionary { { "CFBundleShortVersionString", 2 } }),
          "" },
        { "a text",
          platform::PlistValue(platform::PlistDictionary { { "CFBundleShortVersionString", "2.3.1" } }),
          "2.3.1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fresh folder, so an Info.plist written for one case is never seen
        // by the next.
        lumaro::testing::TempDirectory folder;
        if (c.info) {
            ASSERT_TRUE(platform::PropertyList::writeFile(*c.info, folder / "Info.plist"));
        }
        // A bundle must open even when the folder has no Info.plist.
        auto bundle = platform::Bundle::atPath(folder.path());
        ASSERT_TRUE(bundle);
        EXPECT_EQ(QuorvelUtils::applicationVersion(*bundle), c.version);
    }
}

}  // namespace

// The one-button alert: called from a background thread, shown later on the main thread; "Okay"
// (cancel style) dismisses it and then calls the handler, if any.
TEST_F(QuorvelUtilsTest, AlertFromABackgroundThreadShowsOnTheMainThread) {
    // The root of a key, visible window is the presenter passed to showAlert.
    auto window = platform::Window::create();
    auto root = platform::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto& loop = platform::RunLoop::main();

    struct Case {
        std::optional<std::string> title;
        bool withHandler;
    };
    // The cases cover a title with a handler, an absent title without one, and an empty title with
    // one. The check below expects the title to pass through unchanged, so empty and absent stay
    // distinct.
    for (const Case& c :
         { Case { "Bug submitted", true }, Case { std::nullopt, false }, Case { "", true } }) {
        int handled = 0;
        std::optional<std::string> handledTitle;
        auto handler = [&](platform::AlertAction& action) {
            ++handled;
            handledTitle = action.title();
        };
        // showAlert is called on a worker thread and the join() finishes before the check, so the
        // call has returned without presenting anything yet.
        std::thread caller([&] {
            utils().showAlert(
                "Thanks for your help!", c.title, root,
                c.withHandler ? QuorvelUtils::AlertHandler(handler) : QuorvelUtils::AlertHandler());
        });
        caller.join();
        EXPECT_EQ(root->presentedViewController(), nullptr) << "shown only once the main queue runs";
        // Runs the main loop for up to five seconds, until the alert has been presented.
        ASSERT_TRUE(loop.runUntil([&] { return root->presentedViewController() != nullptr; },
                                  std::chrono::seconds(5)));
        auto alert = std::dynamic_pointer_cast<platform::AlertController>(root->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), std::optional<std::string>("Thanks for your help!"));
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions()[0]->title(), std::optional<std::string>("Okay"));
        EXPECT_EQ(alert->actions()[0]->style(), platform::AlertActionStyle::cancel);

        // The loop is advanced both before and after the tap, so the dismissal and any handler
        // call that the checks below expect have had time to run.
        loop.advance(1.0);
        alert->tapAction(0);
        loop.advance(1.0);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        // The handler runs exactly once per tap, and only when one was passed; otherwise the
        // default AlertHandler is sent.
        EXPECT_EQ(handled, c.withHandler ? 1 : 0);
        if (c.withHandler) {
            EXPECT_EQ(handledTitle, std::optional<std::string>("Okay"));
        }
    }
}
