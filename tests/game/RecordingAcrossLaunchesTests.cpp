#include <gtest/gtest.h>

#include <cstdlib>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/photos/PhotoLibrary.h"
#include "tests/support/TempDirectory.h"

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace lumaro::testing {
namespace {

// Runs the game headless with a script, in `home` (its data home: the recorder's and the library's
// folder), and answers its exit status.
int playScript(const std::filesystem::path& home, const std::string& script) {
    auto scriptFile = home / "script.txt";
    std::ofstream(scriptFile) << script;
    std::string program = std::string(LUMARO_APP_DIR) + "/Lumaro";
    std::vector<std::string> arguments = { program,           "--headless",
                                           "--script",        scriptFile.string(),
                                           "--container",     (home / "container").string(),
                                           "--photo-library", (home / "library").string() };
    std::vector<std::string> environment = { "XDG_DATA_HOME=" + home.string(), "SDL_AUDIODRIVER=dummy",
                                             "SDL_VIDEODRIVER=dummy", "HOME=" + home.string() };
    // A sanitizer build's child keeps the test's sanitizer settings (its leak suppressions among them).
    for (const char* name : { "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS" }) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> list;
        list.reserve(texts.size() + 1);
        for (auto& text : texts) {
            list.push_back(text.data());
        }
        list.push_back(nullptr);
        return list;
    };
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RecordingAcrossLaunches, ARecordingStartedInOneLaunchAndStoppedInTheNextIsOneVideo) {
    TempDirectory home;
    // The first launch starts a recording and ends while it runs.
    ASSERT_EQ(playScript(home.path(),
                         "record\n"
                         "tap text:\"Start Recording\"\n"
                         "wait 3\n"
                         "wait 2\n"),
              0);
    EXPECT_TRUE(std::filesystem::exists(home.path() / "Lumaro" / "ScreenRecorder" / "Recording.json"));
    // The next launch finds it running and stops it.
    ASSERT_EQ(playScript(home.path(),
                         "wait 1\n"
                         "record\n"
                         "expect text:\"Stop Recording\"\n"
                         "tap text:\"Stop Recording\"\n"),
              0);

    platform::PhotoLibrary::setFolder(home.path() / "library");
    auto assets = platform::PhotoLibrary::allAssets({});
    ASSERT_EQ(assets.size(), 1U);
    EXPECT_EQ(assets[0]->mediaType(), platform::AssetMediaType::video);
    // Two seconds of the first launch and one of the second, without the time between them.
    EXPECT_NEAR(assets[0]->duration(), 3.0, 0.2);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "Lumaro" / "ScreenRecorder" / "Recording.json"));
}

}  // namespace
}  // namespace lumaro::testing
