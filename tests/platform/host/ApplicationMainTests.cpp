/*
 * These tests run platform::applicationMain through runMain, which turns a list of arguments into
 * a C-style argv and passes a factory for a ScriptedDelegate that writes each life-cycle call into
 * a Log the test also holds. The main-function tests check the exit status (2 for bad arguments, 1
 * for a failing script or no display, 0 for a passing headless script), the text caught by
 * OutputCapture, and the order of delegate calls. The headless test also checks the process-wide
 * settings left behind: the seeded random source, the device profile, image scale, locale and a
 * virtual-time main run loop. The last test counts RunLoop wake-hook calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/host/ApplicationMain.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/SavedVariable.h"
#include "tests/support/TempDirectory.h"

using platform::Application;

namespace {

using Log = std::vector<std::string>;

// Shows one label, and writes what it is told.
class ScriptedDelegate : public platform::ApplicationDelegate {
public:
    // The Log is shared with the test, so the calls can still be read after applicationMain has
    // returned.
    explicit ScriptedDelegate(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    bool didFinishLaunching(Application&) override {
        m_log->push_back("didFinishLaunching");
        // Held in a member, so the delegate owns the window after this method returns.
        m_window = platform::Window::create();
        auto root = platform::ViewController::create();
        auto label = platform::Label::create({ 20, 100, 300, 40 });
        // The headless test's script expects exactly this text, so changing it makes that test
        // fail with status 1.
        label->setText("Hello from the delegate");
        root->view()->addSubview(label);
        m_window->setRootViewController(root);
        m_window->makeKeyAndVisible();
        return true;
    }
    void applicationDidBecomeActive(Application&) override { m_log->push_back("didBecomeActive"); }
    void applicationWillResignActive(Application&) override { m_log->push_back("willResignActive"); }
    void applicationDidEnterBackground(Application&) override { m_log->push_back("didEnterBackground"); }
    void applicationWillTerminate(Application&) override { m_log->push_back("willTerminate"); }

private:
    std::shared_ptr<Log> m_log;
    std::shared_ptr<platform::Window> m_window;
};

// Takes the arguments by value because it inserts the program name, and argv points into these
// strings, which live until the call returns. For example, { "--headless" } gives argc 2 and argv
// { "Lumaro", "--headless", nullptr }.
int runMain(std::vector<std::string> arguments, const std::shared_ptr<Log>& log) {
    arguments.insert(arguments.begin(), "Lumaro");
    std::vector<char*> argv;
    // One slot more than the arguments, for the null terminator.
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    // argv[argc] is null, as a C main expects; argc below does not count it.
    argv.push_back(nullptr);
    // The factory copies the shared_ptr, so each delegate it makes writes into the test's Log.
    return platform::applicationMain(static_cast<int>(arguments.size()), argv.data(),
                                     [log] { return std::make_shared<ScriptedDelegate>(log); });
}

}  // namespace

// An unknown option and an unknown device name both end with status 2, and the message names
// --device.
TEST(ApplicationMain, WrongArgumentsAreReportedWithExitStatusTwo) {
    auto log = std::make_shared<Log>();
    platform::OutputCapture capture;
    EXPECT_EQ(runMain({ "--no-such-option" }, log), 2);
    EXPECT_EQ(runMain({ "--headless", "--device", "no-such-device" }, log), 2);
    EXPECT_NE(capture.logMessages().find("--device"), std::string::npos);
    EXPECT_TRUE(log->empty());  // nothing was launched
}

// The script checks the delegate's label and then takes a snapshot, which lands as first.png in
// the --screenshots folder.
TEST(ApplicationMain, HeadlessScriptLaunchesWithTheProfilePlaysAndQuits) {
    lumaro::testing::TempDirectory folder;
    std::ofstream(folder / "script.txt") << "expect text:\"Hello from the delegate\"\nsnap first\n";
    auto log = std::make_shared<Log>();
    platform::OutputCapture capture;
    int status = runMain(
        { "--headless", "--device", "ipad", "--container", (folder / "container").string(), "--script",
          (folder / "script.txt").string(), "--screenshots", folder.path().string(), "--random-seed", "7" },
        log);
    EXPECT_EQ(status, 0);
    // A std::mt19937 seeded with 7 gives the same first number as platform::Random, showing that
    // --random-seed 7 installed a seeded source.
    std::mt19937 seven(7);
    EXPECT_EQ(platform::Random::uniform32(), static_cast<std::uint32_t>(seven()));
    EXPECT_NE(capture.logMessages().find("fixed sequence of seed 7"), std::string::npos);
    // Reset only after the draw above, which must come from the seeded source.
    platform::Random::setSource(nullptr);
    // After the script ends, a headless run quits through the full life cycle: launch, active,
    // resign, background, terminate.
    EXPECT_EQ(*log, (Log { "didFinishLaunching", "didBecomeActive", "willResignActive", "didEnterBackground",
                           "willTerminate" }));
    EXPECT_TRUE(std::filesystem::exists(folder / "first.png"));

    // The settings chosen by --device ipad remain in force after applicationMain returns.
    auto pad = platform::DeviceProfile::named("ipad");
    EXPECT_EQ(platform::DeviceProfile::current().profileName, pad->profileName);
    EXPECT_DOUBLE_EQ(platform::ImageContext::defaultScale(), pad->screen.scale);
    EXPECT_EQ(platform::DateFormatter::defaultLocale(), pad->localeIdentifier);
    EXPECT_TRUE(platform::RunLoop::main().isVirtualTime());
}

// A script whose expectation never holds ends the run with status 1, yet the application still
// quits through willTerminate.
TEST(ApplicationMain, AFailingScriptGivesItsStatus) {
    lumaro::testing::TempDirectory folder;
    std::ofstream(folder / "script.txt") << "expect text:\"Nobody shows this\"\n";
    auto log = std::make_shared<Log>();
    platform::OutputCapture capture;
    EXPECT_EQ(runMain({ "--headless", "--container", (folder / "container").string(), "--script",
                        (folder / "script.txt").string() },
                      log),
              1);
    EXPECT_EQ(log->back(), "willTerminate");
}

// Without a display nothing is launched; a video system that cannot start is found out while the
// application launches, which then quits through its life cycle. Either way the reason is said and
// the status is 1.
TEST(ApplicationMain, AWindowThatCannotOpenIsReportedWithExitStatusOne) {
    // lifeCycle is empty when nothing is launched, and the full sequence when the launch starts
    // before the video system fails.
    struct Case {
        const char* driver;  // SDL_VIDEODRIVER, or none
        const char* reason;
        Log lifeCycle;
    };
    const Case cases[] = {
        { nullptr, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set", {} },
        { "no-such-driver",
          "no display: the video system could not start (",
          { "didFinishLaunching", "didBecomeActive", "willResignActive", "didEnterBackground",
            "willTerminate" } },
    };
    // Saves the three variables that the cases set or unset below.
    lumaro::testing::SavedVariable driver("SDL_VIDEODRIVER");
    lumaro::testing::SavedVariable x11("DISPLAY");
    lumaro::testing::SavedVariable wayland("WAYLAND_DISPLAY");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        if (c.driver != nullptr) {
            ::setenv("SDL_VIDEODRIVER", c.driver, 1);
        } else {
            ::unsetenv("SDL_VIDEODRIVER");
        }
        lumaro::testing::TempDirectory folder;
        auto log = std::make_shared<Log>();
        platform::OutputCapture capture;
        // No --headless is passed here, so the run tries to open a real window.
        EXPECT_EQ(runMain({ "--container", (folder / "container").string() }, log), 1);
        // The second reason ends in "(" because the video system's own error text follows it, so
        // only the prefix is matched.
        EXPECT_NE(capture.logMessages().find(std::string("Cannot show the application: ") + c.reason),
                  std::string::npos)
            << capture.logMessages();
        EXPECT_EQ(*log, c.lifeCycle);
    }
}

// A plain post, a post from another thread and a delayed post each call the hook once, for a count
// of 3. After the hook is cleared, a post leaves the count unchanged.
TEST(RunLoopWakeHook, IsCalledForPostsFromAnyThread) {
    auto& loop = platform::RunLoop::main();
    std::atomic<int> wakes { 0 };
    loop.setWakeHook([&wakes] { ++wakes; });
    loop.post([] {});
    std::thread([&loop] { loop.post([] {}); }).join();
    loop.postDelayed(1, [] {});
    EXPECT_EQ(wakes.load(), 3);
    loop.setWakeHook(nullptr);
    loop.post([] {});
    EXPECT_EQ(wakes.load(), 3);
    // Runs the delayed task due at 1, so nothing is left queued on the shared main loop.
    loop.advance(2);
}
