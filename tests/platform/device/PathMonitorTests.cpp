/*
 * Checks that a PathMonitor hands the current NetworkPath to its handler on the queue passed to
 * start, then again only when the path itself changes. The path can change in two ways: through a
 * DeviceProfile network-mode change, or through a periodic probe of a fake /proc tree. The fixture
 * copies the process-wide DeviceProfile before each test and restores it in TearDown, so mode
 * changes do not leak between tests. The second test runs a polling monitor on the main queue's
 * virtual clock and advances time by hand to show exactly when a check runs. It also shows that
 * releasing the monitor leaves nothing scheduled.
 */
#include <gtest/gtest.h>

#include <net/if.h>

#include <mutex>
#include <vector>

#include "platform/device/PathMonitor.h"
#include "platform/foundation/RunLoop.h"
#include "tests/platform/device/FakeTree.h"

using platform::DeviceProfile;
using platform::DispatchQueue;
using platform::NetworkMode;
using platform::NetworkPath;
using platform::PathMonitor;
using platform::RunLoop;

namespace {

class PathMonitorTest : public ::testing::Test {
protected:
    void TearDown() override { DeviceProfile::setCurrent(m_saved); }

    static void setNetworkMode(NetworkMode mode) {
        DeviceProfile::update([mode](DeviceProfile& p) { p.networkMode = mode; });
    }

private:
    // Initialised when gtest builds the fixture, before the test body runs, so it holds the
    // profile as it was before any setNetworkMode call.
    DeviceProfile m_saved { DeviceProfile::current() };
};

// What the handler saw, from whichever thread it ran on.
struct Deliveries {
    // Guards both vectors, because the handler appends on the serial queue while the test thread
    // reads through count() and the final checks.
    std::mutex mutex;
    std::vector<NetworkPath> paths;
    // Parallel to paths: for each delivery, whether the handler was running on the queue given to
    // start.
    std::vector<bool> onQueue;

    std::size_t count() {
        std::lock_guard lock(mutex);
        return paths.size();
    }
};

const char* kRouteHeader =
    "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
const char* kDefaultRoute = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";

}  // namespace

TEST_F(PathMonitorTest, DeliversOnItsQueueAndAgainWhenTheProfileChangesThePath) {
    setNetworkMode(NetworkMode::WiFi);
    auto queue = DispatchQueue::createSerial("test.path-monitor");
    auto monitor = PathMonitor::create();
    Deliveries seen;
    monitor->setUpdateHandler([&seen, queue](const NetworkPath& path) {
        std::lock_guard lock(seen.mutex);
        seen.paths.push_back(path);
        // The queue is captured by value, so the handler can ask it whether it is current without
        // depending on the test's local variable.
        seen.onQueue.push_back(queue->isCurrent());
    });
    monitor->start(queue);
    // runUntil spins the main run loop until the predicate holds or five seconds pass. The first
    // delivery is the path at start, in Wi-Fi mode.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return seen.count() == 1; }, std::chrono::seconds(5)));

    // Mode None makes the path unsatisfied, which is a real change, so a second delivery is
    // expected.
    setNetworkMode(NetworkMode::None);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return seen.count() == 2; }, std::chrono::seconds(5)));

    // A change that leaves the path as it was delivers nothing.
    DeviceProfile::update([](DeviceProfile& p) { p.deviceName = "Another name"; });
    queue->sync([] {});  // the re-check was queued before this
    EXPECT_EQ(seen.count(), 2U);

    // After cancel, neither the mode change nor a second start may deliver. Each empty sync waits
    // for work already queued to finish before the count is checked.
    monitor->cancel();
    setNetworkMode(NetworkMode::Cellular);
    queue->sync([] {});
    monitor->start(queue);  // a cancelled monitor stays cancelled
    queue->sync([] {});

    std::lock_guard lock(seen.mutex);
    ASSERT_EQ(seen.paths.size(), 2U);
    EXPECT_TRUE(seen.paths[0].isSatisfied());
    EXPECT_TRUE(seen.paths[0].usesInterfaceType(NetworkPath::InterfaceType::WiFi));
    EXPECT_FALSE(seen.paths[1].isSatisfied());
    EXPECT_EQ(seen.onQueue, (std::vector<bool> { true, true }));
    // currentPath still reports the last delivered path, the unsatisfied one, after cancel.
    EXPECT_EQ(monitor->currentPath(), seen.paths[1]);
}

TEST_F(PathMonitorTest, PollsTheMachineOnTheQueueClock) {
    setNetworkMode(NetworkMode::Auto);
    lumaro::testing::FakeTree proc;
    proc.write("net/route", kRouteHeader);
    // Every source reads the fake tree and eth0 is given up-and-running flags, so only the
    // contents of net/route differ between checks.
    platform::NetworkProbe::Sources sources {
        proc.root(), proc.root(), std::map<std::string, unsigned> { { "eth0", IFF_UP | IFF_RUNNING } }
    };
    // 5.0 is the poll interval in seconds, as the advances below show: 4.9 seconds gives no check,
    // and 0.1 more gives one.
    auto monitor = PathMonitor::create(sources, 5.0);
    std::vector<NetworkPath> seen;
    monitor->setUpdateHandler([&](const NetworkPath& path) { seen.push_back(path); });
    monitor->start(DispatchQueue::main());  // the main queue runs on the virtual clock
    auto& loop = RunLoop::main();
    // The first check runs at start without waiting for the interval. With only the header in
    // net/route, the path is unsatisfied.
    loop.runUntilIdle();
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_FALSE(seen[0].isSatisfied());

    // Adds one eth0 row after the header, after which the next poll should report a satisfied
    // wired-ethernet path.
    proc.write("net/route", std::string(kRouteHeader) + kDefaultRoute);
    loop.advance(4.9);
    EXPECT_EQ(seen.size(), 1U) << "not checked before the interval";
    loop.advance(0.1);
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_TRUE(seen[1].usesInterfaceType(NetworkPath::InterfaceType::WiredEthernet));
    // Twenty seconds hold four more polls, and each finds the same path.
    loop.advance(20);
    EXPECT_EQ(seen.size(), 2U) << "an unchanged path is not delivered again";

    // A monitor that is gone stops checking; its pending check does nothing.
    monitor.reset();
    proc.write("net/route", kRouteHeader);
    loop.advance(20);
    EXPECT_EQ(seen.size(), 2U);
    // An empty nextDueTime means the virtual clock has no work left, so the released monitor
    // rescheduled nothing.
    EXPECT_FALSE(loop.nextDueTime().has_value()) << "no poll is left scheduled";
}
