#include "platform/host/ApplicationMain.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/automation/ScriptRunner.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/LaunchArguments.h"
#include "platform/foundation/LaunchQuiet.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/FontSetUp.h"
#include "platform/graphics/ImageContext.h"
#include "platform/host/ApplicationName.h"
#include "platform/host/HostEvents.h"
#include "platform/host/HostWindow.h"
#include "platform/host/SessionBus.h"
#include "platform/host/URLOpener.h"
#include "platform/host/WindowStart.h"
#include "platform/media/AudioFileDecoder.h"
#include "platform/media/AudioMixer.h"
#include "platform/media/ScreenRecorder.h"
#include "platform/net/URLSession.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {

// What an interrupt does in the current mode; set and called on the main thread only.
std::function<void()>& quitAction() {
    static std::function<void()> action;
    return action;
}

// Whether a mode that quits on an interrupt runs, and whether one interrupt was handed on already.
std::atomic<bool> quitsOnInterrupt { false };
std::atomic<bool> interrupted { false };

// How long an ending application waits for its requests in flight.
constexpr std::chrono::seconds kEndingGrace { 3 };

void setQuitAction(std::function<void()> action) {
    quitsOnInterrupt = static_cast<bool>(action);
    quitAction() = std::move(action);
}

// SIGINT and SIGTERM are taken by a thread of their own (blocked everywhere else), which hands
// them to the main run loop: the application then quits through its life cycle.
void watchQuitSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) {
        return;
    }
    std::thread([signals] {
        int received = 0;
        while (sigwait(&signals, &received) == 0) {
            // Without a quit path (a script playing), or when the first interrupt did not end the
            // process, the process ends at once as an interrupted process does.
            if (!quitsOnInterrupt || interrupted.exchange(true)) {
                std::_Exit(128 + received);
            }
            RunLoop::main().post([] {
                if (auto& action = quitAction()) {
                    action();
                }
            });
        }
    }).detach();
}

std::string windowTitle(const DeviceProfile& profile) {
    std::string device = profile.deviceName.empty() ? profile.profileName : profile.deviceName;
    return applicationDisplayName() + " \u2014 " + device + " \u2014 " + HostWindow::keyHelp();
}

void reportNoWindow(const std::string& error) {
    log::linef(
        "Cannot show the application: %s. Run it with --headless (and --script FILE) to play it without "
        "a window.",
        error.c_str());
}

int runHeadless(const LaunchArguments& arguments, HostEvents& events) {
    auto& loop = RunLoop::main();
    if (arguments.script) {
        int status = runScript(*arguments.script, arguments.screenshots);
        events.quit();
        loop.runUntilIdle();
        return status;
    }
    log::line("Running headless without a script: idle until interrupted.");
    setQuitAction([&events, &loop] {
        events.quit();
        loop.stop();
    });
    loop.run();
    loop.runUntilIdle();
    setQuitAction(nullptr);
    return 0;
}

int launchAndRun(const LaunchArguments& arguments,
                 const std::function<std::shared_ptr<ApplicationDelegate>()>& makeDelegate) {
    // Before the first thread starts: it changes the environment, which the window's start reads.
    if (!arguments.headless && !HostWindow::missingDisplay()) {
        SessionBus::disableIfUnreachable();
    }
    font_set_up::startInBackground();
    // Beside the launch too: an application's first sound (the game's music) is opened on the main
    // thread soon after, and would otherwise wait there for the sound-file library to load.
    AudioFileDecoder::prepareInBackground();

    auto& loop = RunLoop::main();
    loop.bindToCurrentThread();
    loop.setVirtualTime(arguments.headless);
    watchQuitSignals();

    auto profile = DeviceProfile::load(arguments.device, arguments.deviceProfile);
    if (!profile) {
        log::linef("%s\n%s", profile.error.c_str(), LaunchArguments::usage().c_str());
        return 2;
    }
    DeviceProfile::setCurrent(*profile.profile);
    // The window opens now, beside the launch (its thread keeps the signals blocked above).
    std::string title;
    std::unique_ptr<WindowStart> windowStart;
    if (!arguments.headless && !HostWindow::missingDisplay()) {
        title = windowTitle(*profile.profile);
        windowStart = WindowStart::begin(title, Screen::main().bounds().size);
    }
    ImageContext::setDefaultScale(profile.profile->screen.scale);
    DateFormatter::setDefaultLocale(profile.profile->localeIdentifier);
    if (arguments.container) {
        AppContainer::setRoot(*arguments.container);
    }
    if (arguments.photoLibrary) {
        PhotoLibrary::setFolder(*arguments.photoLibrary);
    }
    PhotoLibrary::restoreAuthorization();
    if (arguments.randomSeed) {
        Random::seed(*arguments.randomSeed);
        log::linef("Random numbers follow the fixed sequence of seed %u (--random-seed).",
                   *arguments.randomSeed);
    }
    if (auto bundle = Bundle::main()) {
        if (auto identifier = bundle->bundleIdentifier(); identifier && !identifier->empty()) {
            UserDefaults::setIdentifier(*identifier);
        }
    }
    if (arguments.headless) {
        AudioMixer::shared().playSilently();
    }
    URLOpener::install(arguments.headless ? URLOpener::Spawner {}
                                          : URLOpener::Spawner { &URLOpener::spawnDetached });

    // Without a display nothing is launched.
    std::unique_ptr<HostWindow> window;
    if (!arguments.headless) {
        if (auto missing = HostWindow::missingDisplay()) {
            reportNoWindow(*missing);
            return 1;
        }
        window = HostWindow::create(std::move(title), std::move(windowStart));
    }

    // The device's recorder goes on with a recording that an earlier launch left running: the screen
    // is captured from the start.
    ScreenRecorder::shared().resumeAfterLaunch();

    Application& application = Application::shared();
    auto delegate = makeDelegate ? makeDelegate() : nullptr;
    application.setDelegate(delegate);
    if (delegate && !delegate->didFinishLaunching(application)) {
        log::line("The application did not finish launching.");
        return 1;
    }
    application.becomeActive();
    loop.runUntilIdle();

    HostEvents events(application);
    int status = 0;
    if (window) {
        setQuitAction([&window] { window->requestQuit(); });
        std::string error;
        if (!window->run(events, error)) {
            // The window could not be opened after all: the launched application quits through its
            // life cycle, so that nothing it holds is lost.
            reportNoWindow(error);
            events.quit();
            loop.runUntilIdle();
            status = 1;
        }
        setQuitAction(nullptr);
        window.reset();
    } else {
        status = runHeadless(arguments, events);
    }
    // A request the application made while it ended (a session's end) gets a few seconds to finish,
    // so that it reaches its peer and the process never ends under a network thread still at work.
    loop.runUntil([] { return URLSession::requestsInFlight() == 0; }, kEndingGrace);
    ScreenRecorder::shared().suspendForExit();
    UserDefaults::standard()->synchronize();
    return status;
}

}  // namespace

int applicationMain(int argc,
                    char** argv,
                    const std::function<std::shared_ptr<ApplicationDelegate>()>& makeDelegate) {
    auto parsed = LaunchArguments::parse(argc, argv);
    if (!parsed) {
        log::linef("%s\n%s", parsed.error.c_str(), LaunchArguments::usage().c_str());
        return 2;
    }
    // Libraries the first frame does not need are set up once the launch is over (see launch_quiet),
    // and in any case once the application has ended.
    launch_quiet::begin();
    const int status = launchAndRun(*parsed.arguments, makeDelegate);
    launch_quiet::end();
    return status;
}

}  // namespace platform
