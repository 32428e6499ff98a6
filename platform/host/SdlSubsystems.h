#pragma once

#include <cstdint>
#include <string>

namespace platform {

// SDL's subsystems (video, audio) started and stopped one at a time, from any thread: the host starts
// video on a thread of its own while the mixer may open the sound device on another, and the library's
// count of each started subsystem (and of the events subsystem that both start) is not safe to change
// from two threads at once.
class SdlSubsystems {
public:
    // Starts the subsystems of `flags` (SDL_INIT_...); false, with the library's reason in `error`, when
    // it cannot. The reason is read on the calling thread, where the library keeps it.
    static bool start(std::uint32_t flags, std::string& error);
    static void stop(std::uint32_t flags);

    SdlSubsystems() = delete;
};

}  // namespace platform
