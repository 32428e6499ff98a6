/*
 * Runs the headless game binary on a script and returns its exit status. playScript writes the
 * script into `home` and builds a command line whose container and photo-library paths are under
 * `home`. It makes a fresh environment pointing HOME and XDG_DATA_HOME at `home`, with dummy SDL
 * audio and video drivers, adding any sanitizer options and the caller's extras. It then spawns
 * the program and blocks until it ends.
 */
#include "tests/support/HeadlessGame.h"

#include <cstdlib>
#include <fstream>

#include <spawn.h>
#include <sys/wait.h>

#include "tests/support/ProcessArguments.h"

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace lumaro::testing {

int playScript(const std::filesystem::path& home,
               const std::string& script,
               const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment) {
    auto scriptFile = home / "script.txt";
    std::ofstream(scriptFile) << script;
    std::string program = std::string(LUMARO_APP_DIR) + "/Lumaro";
    std::vector<std::string> argv = { program,           "--headless",
                                      "--script",        scriptFile.string(),
                                      "--container",     (home / "container").string(),
                                      "--photo-library", (home / "library").string() };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The child's environment is built from scratch rather than inherited, so only these variables
    // and the ones appended below reach it.
    std::vector<std::string> envp = { "XDG_DATA_HOME=" + home.string(), "SDL_AUDIODRIVER=dummy",
                                      "SDL_VIDEODRIVER=dummy", "HOME=" + home.string() };
    for (const char* name : { "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS" }) {
        if (const char* value = std::getenv(name)) {
            envp.push_back(std::string(name) + "=" + value);
        }
    }
    // The caller's entries come last, after the defaults and sanitizer settings.
    envp.insert(envp.end(), environment.begin(), environment.end());
    auto argvPointers = nullTerminated(argv);
    auto envpPointers = nullTerminated(envp);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argvPointers.data(), envpPointers.data()) !=
        0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // -1 covers both a failed spawn and a child that did not exit normally, such as one ended by a
    // signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace lumaro::testing
