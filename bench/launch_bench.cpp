// Launching the real game: exec of the program to its first frame, headless (a script that saves the
// screen) and in a window under an X server, with the peak resident size of the process (from wait4),
// beside exec of a trivial program as the baseline. Each launch gets a fresh container; the reporting
// service's endpoint is a closed loopback port, so that the start's request fails at once.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ProcessArguments.h"
#include "tests/support/TempDirectory.h"

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::string gamePath() {
    return std::string(LUMARO_APP_DIR) + "/Lumaro";
}

struct Child {
    pid_t pid { -1 };
    int output { -1 };  // the read end of the child's standard error, when asked for
};

// Starts `argv` with `environment` added to this process's; its standard error comes back through a
// pipe when `captureErrors`, else goes nowhere.
std::optional<Child> spawn(std::vector<std::string> argv,
                           const std::vector<std::string>& environment,
                           bool captureErrors) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    auto args = lumaro::testing::nullTerminated(argv);
    auto envp = lumaro::testing::nullTerminated(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    int pipeFds[2] = { -1, -1 };
    if (captureErrors) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            return std::nullopt;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    Child child;
    const int status = posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (captureErrors) {
        close(pipeFds[1]);
        child.output = pipeFds[0];
    }
    if (status != 0) {
        if (child.output >= 0) {
            close(child.output);
        }
        return std::nullopt;
    }
    return child;
}

// Waits for the child's end and answers its peak resident size in MB.
double reapPeakMegabytes(const Child& child) {
    if (child.output >= 0) {
        close(child.output);
    }
    int status = 0;
    rusage usage {};
    wait4(child.pid, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

std::vector<std::string> quietEnvironment(const fs::path& home) {
    return { "XDG_DATA_HOME=" + (home / "data").string(),
             "LUMARO_DEVICE_SETTINGS=" + (home / "device").string(),
             "QUORVEL_ENDPOINT_URL=http://127.0.0.1:9/", "SDL_AUDIODRIVER=dummy" };
}

// The figures of a run of launches: the mean time to the first frame and the highest peak size.
struct LaunchFigures {
    double peakMegabytes { 0 };
    double totalMs { 0 };

    // Records one launch; false (and the benchmark skipped with `failure`) when it showed no frame.
    bool add(benchmark::State& state, double seconds, double peak, bool shown, const char* failure) {
        peakMegabytes = std::max(peakMegabytes, peak);
        if (!shown) {
            state.SkipWithError(failure);
            return false;
        }
        state.SetIterationTime(seconds);
        totalMs += seconds * 1000;
        return true;
    }
    void report(benchmark::State& state) const {
        state.counters["first_frame_ms"] =
            totalMs / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
        state.counters["peak_rss_mb"] = peakMegabytes;
    }
};

void BM_ExecTrivialProgram(benchmark::State& state) {
    for (auto _ : state) {
        auto child = spawn({ "/bin/true" }, {}, false);
        if (!child) {
            state.SkipWithError("cannot start /bin/true");
            return;
        }
        reapPeakMegabytes(*child);
    }
}
BENCHMARK(BM_ExecTrivialProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

// Exec of the game with a script whose one step saves the screen: the time until that picture is
// written (watched with inotify), and the process's peak resident size over its whole run.
void BM_HeadlessLaunchToFirstFrame(benchmark::State& state) {
    LaunchFigures figures;
    for (auto _ : state) {
        lumaro::testing::TempDirectory home;
        const fs::path shots = home.path() / "shots";
        fs::create_directories(shots);
        const fs::path script = home.path() / "first-frame.script";
        std::ofstream(script) << "snap first\n";
        const int watch = inotify_init1(IN_CLOEXEC);
        inotify_add_watch(watch, shots.c_str(), IN_CLOSE_WRITE);

        const auto start = Clock::now();
        auto child = spawn({ gamePath(), "--headless", "--container", (home.path() / "container").string(),
                             "--photo-library", (home.path() / "photos").string(), "--script",
                             script.string(), "--screenshots", shots.string() },
                           quietEnvironment(home.path()), false);
        if (!child) {
            close(watch);
            state.SkipWithError("cannot start the game");
            return;
        }
        pollfd ready { watch, POLLIN, 0 };
        const bool written = poll(&ready, 1, 10000) == 1;
        const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        close(watch);
        if (!figures.add(state, elapsed, reapPeakMegabytes(*child), written, "the game wrote no picture")) {
            return;
        }
    }
    figures.report(state);
}
BENCHMARK(BM_HeadlessLaunchToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// An X server of our own (Xvfb, local connections only, never reset) when there is no display; none
// when neither.
struct XServer {
    std::optional<Child> server;
    std::string display;

    XServer() {
        if (const char* shown = std::getenv("DISPLAY"); shown != nullptr && *shown != '\0') {
            display = shown;
            return;
        }
        int fds[2] = { -1, -1 };
        if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // -noreset: the server stands as it is between launches, as a desktop's server does; one that
        // resets when its last client leaves rebuilds its screen and compiles its keymap (a child
        // process) while the next launch starts, on the same cores.
        std::vector<std::string> argv { "/usr/bin/Xvfb", "-displayfd", "3", "-nolisten",   "tcp",
                                        "-noreset",      "-screen",    "0", "1280x1024x24" };
        auto args = lumaro::testing::nullTerminated(argv);
        Child child;
        const int status = posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (status != 0) {
            close(fds[0]);
            return;
        }
        server = child;
        // The server writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        pollfd ready { fds[0], POLLIN, 0 };
        while (poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) {
            display = ":" + number;
        }
    }
    ~XServer() {
        if (server) {
            kill(server->pid, SIGTERM);
            reapPeakMegabytes(*server);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
};

// Exec of the game in its window to the first frame presented (the line the window logs then), and
// the peak resident size once it has quit on SIGTERM. Skipped without an X server.
void BM_WindowLaunchToFirstFrame(benchmark::State& state) {
    XServer x;
    if (x.display.empty()) {
        state.SkipWithError("no X server (neither DISPLAY nor Xvfb)");
        return;
    }
    LaunchFigures figures;
    for (auto _ : state) {
        lumaro::testing::TempDirectory home;
        auto environment = quietEnvironment(home.path());
        environment.push_back("DISPLAY=" + x.display);
        const auto start = Clock::now();
        auto child = spawn({ gamePath(), "--container", (home.path() / "container").string(),
                             "--photo-library", (home.path() / "photos").string() },
                           environment, true);
        if (!child) {
            state.SkipWithError("cannot start the game");
            return;
        }
        std::string seen;
        bool shown = false;
        pollfd ready { child->output, POLLIN, 0 };
        char buffer[4096];
        while (!shown && poll(&ready, 1, 10000) == 1) {
            const ssize_t got = read(child->output, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            seen.append(buffer, static_cast<std::size_t>(got));
            shown = seen.find("Window: first frame shown") != std::string::npos;
        }
        const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        kill(child->pid, SIGTERM);
        if (!figures.add(state, elapsed, reapPeakMegabytes(*child), shown, "the window showed no frame")) {
            return;
        }
    }
    figures.report(state);
}
BENCHMARK(BM_WindowLaunchToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
