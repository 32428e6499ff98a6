#include "platform/host/Pasteboard.h"

#include <SDL.h>

namespace platform {

Pasteboard& Pasteboard::general() {
    static Pasteboard pasteboard;
    return pasteboard;
}

bool Pasteboard::setString(const std::string& text) {
    {
        std::lock_guard lock(m_mutex);
        m_string = text;
    }
    // The desktop's clipboard belongs to the video subsystem, which only the host window starts.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return false;
    }
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::optional<std::string> Pasteboard::string() const {
    std::lock_guard lock(m_mutex);
    return m_string;
}

}  // namespace platform
