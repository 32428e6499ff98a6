/*
 * Puts every start and stop of the library's subsystems behind one process-wide mutex, so that
 * calls from different threads run one after another and never interleave.
 */
#include "platform/host/SdlSubsystems.h"

#include <SDL.h>

#include <mutex>

namespace platform {

namespace {

std::mutex& subsystemMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

bool SdlSubsystems::start(std::uint32_t flags, std::string& error) {
    std::lock_guard lock(subsystemMutex());
    if (SDL_InitSubSystem(flags) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

void SdlSubsystems::stop(std::uint32_t flags) {
    std::lock_guard lock(subsystemMutex());
    SDL_QuitSubSystem(flags);
}

}  // namespace platform
