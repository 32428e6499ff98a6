/*
 * Tests how NetworkProbe decides the current NetworkPath and how Reachability turns a path into
 * WiFi, Cellular or Unavailable. NetworkProbe reads the IPv4 and IPv6 route tables from a fake
 * proc tree, interface folders from a fake sys tree, and a map of interface flags. In these cases
 * a path is satisfied when a default route leaves through an interface that is up and running.
 * That interface counts as WiFi when its sys folder holds a wireless or phy80211 entry, and as
 * wired otherwise. A profile network mode other than Auto decides the answer regardless of the
 * machine.
 */
#include <gtest/gtest.h>

#include <net/if.h>

#include "platform/device/NetworkProbe.h"
#include "platform/device/Reachability.h"
#include "tests/platform/device/FakeTree.h"

using lumaro::testing::FakeTree;
using platform::DeviceProfile;
using platform::NetworkMode;
using platform::NetworkPath;
using platform::NetworkProbe;
using platform::Reachability;

namespace {

// The flags an interface needs in these cases; an interface that is only up, or down, gives an
// unsatisfied path.
constexpr unsigned kUpRunning = IFF_UP | IFF_RUNNING;

// The tab-separated header line of the IPv4 table, which comes before the routes.
const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// A default route and the subnet route, as the kernel lists them.
std::string ipv4Default(const std::string& iface, const std::string& flags = "0003") {
    // flags is placed as hex text in the default route's Flags column. The subnet line beside it
    // has a nonzero destination, so it never counts as a default route.
    return iface + "\t00000000\t010200C0\t" + flags + "\t0\t0\t0\t00000000\t0\t0\t0\n" + iface +
           "\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
}
// Only the subnet line, so the table has no default route.
std::string ipv4SubnetOnly(const std::string& iface) {
    return iface + "\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
}
// 32 hex zeros, the width of an IPv6 address in the table's hex form.
constexpr const char* kZero32 = "00000000000000000000000000000000";
// An IPv6 route with a zero destination and prefix length 00, with iface in the last column.
std::string ipv6Default(const std::string& iface) {
    return std::string(kZero32) + " 00 " + kZero32 +
           " 00 fd000000000000000000000000000001 00000400 00000002 " + "00000000 00000003 " + iface + "\n";
}
// The rejecting default route that the kernel keeps on the loopback interface.
std::string ipv6LoopbackReject() {
    return std::string(kZero32) + " 00 " + kZero32 + " 00 " + kZero32 +
           " ffffffff 00000001 00000000 00200200 lo\n";
}
// The fe80 prefix route on eth0, which is not a default route.
std::string ipv6Subnet() {
    return std::string("fe800000000000000000000000000000 40 ") + kZero32 + " 00 " + kZero32 +
           " 00000100 00000002 00000000 00000001     eth0\n";
}

using Type = NetworkPath::InterfaceType;

// A satisfied path over the given interface types, in the given order.
NetworkPath satisfied(std::vector<Type> types) {
    return { NetworkPath::Status::Satisfied, std::move(types) };
}
// Every case without a usable default route expects this default-built path.
const NetworkPath kUnsatisfied {};

}  // namespace

TEST(NetworkProbe, ClassifiesTheMachinesDefaultRoutes) {
    struct Case {
        const char* what;
        std::string route;
        std::string ipv6Route;
        std::map<std::string, unsigned> flags;
        std::vector<std::string> wirelessMarkers;  // "wlan0/wireless", "wlp2s0/phy80211"
        NetworkPath expected;
    };
    // In "both kinds, each once", eth0 has both an IPv4 and an IPv6 default route yet is listed
    // once, wired before WiFi. "IPv6 default route only" shows that the loopback's rejecting route
    // is passed over beside a real one.
    const std::vector<Case> cases {
        { "wired default route",
          kRouteHeader + ipv4Default("eth0"),
          ipv6Subnet(),
          { { "eth0", kUpRunning }, { "lo", kUpRunning | IFF_LOOPBACK } },
          {},
          satisfied({ Type::WiredEthernet }) },
        { "wireless by its wireless folder",
          kRouteHeader + ipv4Default("wlan0"),
          "",
          { { "wlan0", kUpRunning } },
          { "wlan0/wireless" },
          satisfied({ Type::WiFi }) },
        { "wireless by its phy80211 link",
          kRouteHeader + ipv4Default("wlp2s0"),
          "",
          { { "wlp2s0", kUpRunning } },
          { "wlp2s0/phy80211" },
          satisfied({ Type::WiFi }) },
        { "IPv6 default route only",
          kRouteHeader,
          ipv6Default("eth0") + ipv6LoopbackReject(),
          { { "eth0", kUpRunning }, { "lo", kUpRunning | IFF_LOOPBACK } },
          {},
          satisfied({ Type::WiredEthernet }) },
        { "both kinds, each once",
          kRouteHeader + ipv4Default("eth0") + ipv4Default("wlan0", "0003"),
          ipv6Default("eth0"),
          { { "eth0", kUpRunning }, { "wlan0", kUpRunning } },
          { "wlan0/wireless" },
          satisfied({ Type::WiredEthernet, Type::WiFi }) },
        { "interface up without a link",
          kRouteHeader + ipv4Default("eth0"),
          "",
          { { "eth0", IFF_UP } },
          {},
          kUnsatisfied },
        { "interface down", kRouteHeader + ipv4Default("eth0"), "", { { "eth0", 0 } }, {}, kUnsatisfied },
        { "interface gone", kRouteHeader + ipv4Default("eth0"), "", {}, {}, kUnsatisfied },
        { "subnet route only",
          kRouteHeader + ipv4SubnetOnly("eth0"),
          ipv6Subnet(),
          { { "eth0", kUpRunning } },
          {},
          kUnsatisfied },
        { "only the loopback's rejecting route",
          kRouteHeader,
          ipv6LoopbackReject(),
          { { "lo", kUpRunning | IFF_LOOPBACK } },
          {},
          kUnsatisfied },
        { "route not up",
          kRouteHeader + ipv4Default("eth0", "0002"),
          "",
          { { "eth0", kUpRunning } },
          {},
          kUnsatisfied },
        { "rejecting IPv4 default",
          kRouteHeader + ipv4Default("eth0", "0201"),
          "",
          { { "eth0", kUpRunning } },
          {},
          kUnsatisfied },
        { "garbled tables",
          "Iface\n\tnothing here\n",
          "zz 00\n",
          { { "eth0", kUpRunning } },
          {},
          kUnsatisfied },
        { "no tables at all", "", "", { { "eth0", kUpRunning } }, {}, kUnsatisfied },
    };
    // Each case gets fresh proc and sys trees, removed at the end of the iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTree proc;
        FakeTree sys;
        // An empty string leaves the file out entirely, so "no tables at all" tests missing files
        // rather than empty ones.
        if (!c.route.empty()) {
            proc.write("net/route", c.route);
        }
        if (!c.ipv6Route.empty()) {
            proc.write("net/ipv6_route", c.ipv6Route);
        }
        // eth0 always has a sys folder with no wireless entry, which makes it wired; a wireless
        // marker adds a wireless or phy80211 folder under its interface.
        sys.makeFolder("class/net/eth0");
        for (const auto& marker : c.wirelessMarkers) {
            sys.makeFolder(std::filesystem::path("class/net") / marker);
        }
        // Interface flags come from the map rather than from the system; an interface missing from
        // it, as in "interface gone", gives an unsatisfied path.
        NetworkProbe::Sources sources { proc.root(), sys.root(), c.flags };
        DeviceProfile profile;  // network mode Auto: the machine decides
        EXPECT_EQ(NetworkProbe::currentPath(profile, sources), c.expected);
    }
}

TEST(NetworkProbe, ProfileCanForceTheNetwork) {
    FakeTree proc;
    proc.write("net/route", kRouteHeader + ipv4Default("eth0"));
    NetworkProbe::Sources online { proc.root(), proc.root(),
                                   std::map<std::string, unsigned> { { "eth0", kUpRunning } } };
    // Roots that don't exist and no flags: with the machine offline, a forced mode must still give
    // the same answer.
    NetworkProbe::Sources offline { proc.root() / "none", proc.root() / "none",
                                    std::map<std::string, unsigned> {} };
    struct Case {
        NetworkMode mode;
        NetworkPath expected;
    };
    const Case cases[] {
        { NetworkMode::WiFi, satisfied({ Type::WiFi }) },
        { NetworkMode::Cellular, satisfied({ Type::Cellular }) },
        { NetworkMode::None, kUnsatisfied },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.mode));
        DeviceProfile profile;
        profile.networkMode = c.mode;
        // WiFi and Cellular modes report that interface type and None reports unsatisfied,
        // whatever the routes say.
        EXPECT_EQ(NetworkProbe::currentPath(profile, online), c.expected);
        EXPECT_EQ(NetworkProbe::currentPath(profile, offline), c.expected);
    }
}

TEST(Reachability, AnswersWiFiCellularOrUnavailable) {
    struct Case {
        NetworkPath path;
        Reachability::Connection connection;
    };
    // Wired counts as WiFi, and WiFi is preferred when both it and Cellular are present. A path
    // whose status isn't Satisfied is Unavailable, whatever types it lists.
    const Case cases[] {
        { satisfied({ Type::WiFi }), Reachability::Connection::WiFi },
        { satisfied({ Type::WiredEthernet }), Reachability::Connection::WiFi },
        { satisfied({ Type::Cellular }), Reachability::Connection::Cellular },
        { satisfied({ Type::Cellular, Type::WiFi }), Reachability::Connection::WiFi },
        { kUnsatisfied, Reachability::Connection::Unavailable },
        { { NetworkPath::Status::Unsatisfied, { Type::WiFi } }, Reachability::Connection::Unavailable },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Reachability::connectionFor(c.path), c.connection);
    }
}

TEST(Reachability, ReadsOnItsOwnQueueWithoutBeingStarted) {
    // Saved by hand, since this test has no fixture to restore it.
    DeviceProfile saved = DeviceProfile::current();
    FakeTree proc;
    proc.write("net/route", kRouteHeader + ipv4Default("eth0"));
    auto reachability = Reachability::create(
        { proc.root(), proc.root(), std::map<std::string, unsigned> { { "eth0", kUpRunning } } });
    ASSERT_TRUE(reachability);
    // A wired default route on eth0 reads as WiFi.
    EXPECT_EQ(reachability->connection(), Reachability::Connection::WiFi);

    // Each question reads afresh: a changed profile or a changed table shows at once.
    DeviceProfile::update([](DeviceProfile& p) { p.networkMode = NetworkMode::Cellular; });
    EXPECT_EQ(reachability->connection(), Reachability::Connection::Cellular);
    DeviceProfile::update([](DeviceProfile& p) { p.networkMode = NetworkMode::Auto; });
    // Rewriting the table with only its header removes the default route, and the next question
    // sees that at once.
    proc.write("net/route", kRouteHeader);
    EXPECT_EQ(reachability->connection(), Reachability::Connection::Unavailable);
    DeviceProfile::setCurrent(saved);
}
