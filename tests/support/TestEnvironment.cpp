#include "tests/support/TestEnvironment.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/device/DeviceSettings.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/SessionEngine.h"
#include "platform/photos/PhotoLibrary.h"
#include "tests/support/TempDirectory.h"

namespace lumaro::testing {

namespace {

// Names the test process's container for the processes it starts (death-test children that run
// the test program again), so that they share it rather than leave folders of their own behind.
constexpr const char* kInheritedContainer = "LUMARO_TEST_CONTAINER";

// The container this process made and removes at the end; none in a child that shares one.
std::unique_ptr<TempDirectory>& ownContainer() {
    static std::unique_ptr<TempDirectory> folder;
    return folder;
}

}  // namespace

void TestEnvironment::SetUp() {
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();
    loop.setVirtualTime(true);
    // Every test process gets its own empty container, so no test reads or writes the user's files.
    // The device's photo library and its own settings lie beside it, in the same temporary folder.
    if (const char* inherited = std::getenv(kInheritedContainer); inherited && *inherited) {
        platform::AppContainer::setRoot(inherited);
        platform::PhotoLibrary::setFolder(std::filesystem::path(inherited) / "PhotoLibrary");
        platform::DeviceSettings::setRoot(std::filesystem::path(inherited) / "DeviceSettings");
        return;
    }
    ownContainer() = std::make_unique<TempDirectory>();
    platform::AppContainer::setRoot(ownContainer()->path());
    platform::PhotoLibrary::setFolder(ownContainer()->path() / "PhotoLibrary");
    platform::DeviceSettings::setRoot(ownContainer()->path() / "DeviceSettings");
    ::setenv(kInheritedContainer, ownContainer()->path().c_str(), 1);
}

void TestEnvironment::TearDown() {
    // Work still running on a global thread may release the last hold on a session, whose thread then
    // ends; the process waits for both (a little, in real time) so that the leak check never meets a
    // thread half torn down.
    platform::DispatchQueue::waitUntilGlobalQueueIsIdle(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (platform::SessionEngine::endingThreadCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The store writes what is pending (and stops its writer) before its folder goes away.
    platform::UserDefaults::resetStandardForTesting();
    if (ownContainer()) {
        ::unsetenv(kInheritedContainer);
        ownContainer().reset();
    }
}

}  // namespace lumaro::testing
