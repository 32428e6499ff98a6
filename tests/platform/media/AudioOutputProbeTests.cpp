/*
 * Checks how the output probe decides whether sound can be played. It uses environment variables
 * read through a lookup function, a cards file under a given proc root, and entries in the runtime
 * folder. Each case builds its own temporary proc root and runtime folder and writes only the
 * files it names. XDG_RUNTIME_DIR is pointed at that folder through the lookup, so the answer
 * depends on the case rather than on the machine.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/media/AudioOutputProbe.h"
#include "tests/support/TempDirectory.h"

using platform::AudioOutputProbe;

namespace {

TEST(AudioOutputProbe, FindsASoundServerOrACardWithoutOpeningAnything) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        const char* cardsFile;     // /proc/asound/cards; none: no such file
        const char* runtimeEntry;  // made in XDG_RUNTIME_DIR
        bool expected;
    };
    // A cards file counts only when it lists a card. In the runtime folder, only the names
    // pulse/native and pipewire-0 count, and bus does not. PULSE_SERVER or SDL_AUDIODRIVER with
    // any non-empty value is enough.
    const Case cases[] = {
        { "nothing at all", {}, nullptr, nullptr, false },
        { "the kernel says no cards", {}, "--- no soundcards ---\n", nullptr, false },
        { "a card",
          {},
          " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n      HDA Intel PCH at 0xf7f10000\n",
          nullptr,
          true },
        { "a PulseAudio socket", {}, nullptr, "pulse/native", true },
        { "a PipeWire socket", {}, nullptr, "pipewire-0", true },
        { "another file in the runtime folder", {}, nullptr, "bus", false },
        { "a server named by the user", { { "PULSE_SERVER", "tcp:127.0.0.1" } }, nullptr, nullptr, true },
        { "a driver named by the user", { { "SDL_AUDIODRIVER", "dummy" } }, nullptr, nullptr, true },
        { "empty variables count as unset",
          { { "SDL_AUDIODRIVER", "" }, { "PULSE_SERVER", "" } },
          nullptr,
          nullptr,
          false },
    };
    for (const auto& c : cases) {
        lumaro::testing::TempDirectory proc;
        lumaro::testing::TempDirectory runtime;
        if (c.cardsFile != nullptr) {
            std::filesystem::create_directories(proc / "asound");
            std::ofstream(proc / "asound" / "cards") << c.cardsFile;
        }
        if (c.runtimeEntry != nullptr) {
            // parent_path creates the pulse folder for the nested pulse/native entry; for a
            // top-level name it is the runtime folder itself.
            std::filesystem::create_directories((runtime / c.runtimeEntry).parent_path());
            std::ofstream(runtime / c.runtimeEntry) << "";
        }
        auto environment = c.environment;
        // Added after copying, so every case has a runtime folder even when its own variables name
        // none.
        environment["XDG_RUNTIME_DIR"] = runtime.path().string();
        // An unset variable gives nullopt, kept apart from a set but empty one, which the last
        // case needs.
        auto lookup = [&environment](const std::string& name) -> std::optional<std::string> {
            auto it = environment.find(name);
            return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        EXPECT_EQ(AudioOutputProbe::hasOutput(lookup, proc.path()), c.expected) << c.name;
    }
}

}  // namespace
