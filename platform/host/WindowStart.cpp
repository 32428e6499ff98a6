#include "platform/host/WindowStart.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/foundation/RunLoop.h"
#include "platform/host/SdlSubsystems.h"

namespace platform {

std::unique_ptr<WindowStart> WindowStart::begin(std::string title, Size screen) {
    assertMainThread();
    std::unique_ptr<WindowStart> opening(new WindowStart(std::move(title), screen));
    opening->m_ownLocale = duplocale(LC_GLOBAL_LOCALE);
    if (opening->m_ownLocale != nullptr) {
        opening->m_previousLocale = uselocale(opening->m_ownLocale);
    }
    try {
        opening->m_thread = std::thread([raw = opening.get()] { raw->start(); });
    } catch (const std::system_error&) {
        opening->m_startPending = true;
    }
    return opening;
}

WindowStart::WindowStart(std::string title, Size screen) : m_title(std::move(title)), m_screen(screen) {}

void WindowStart::start() {
    // The first call loads the library, on this thread too.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The window's surface is the display's own framebuffer, not a GL texture (see HostWindow).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The application's own quit path handles Ctrl+C and termination signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Keep the screensaver rules of the desktop.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (std::string reason; !SdlSubsystems::start(SDL_INIT_VIDEO, reason)) {
        m_error = "no display: the video system could not start (" + reason + ")";
        return;
    }
    m_videoStarted = true;

    int width = std::max(1, static_cast<int>(std::lround(m_screen.width)));
    int height = std::max(1, static_cast<int>(std::lround(m_screen.height)));
    SDL_Rect usable {};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        double fit = std::min({ 1.0, 0.92 * usable.w / width, 0.92 * usable.h / height });
        width = std::max(1, static_cast<int>(std::lround(width * fit)));
        height = std::max(1, static_cast<int>(std::lround(height * fit)));
    }
    m_window = SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (m_window == nullptr) {
        m_error = std::string("the window could not be opened (") + SDL_GetError() + ")";
        return;
    }
    // The host only places one picture in the window: it scales the composed screen straight into the
    // window's own surface, without a renderer, a texture or a GL driver (their memory and start-up).
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (surface == nullptr) {
        m_error = std::string("the window cannot be drawn (") + SDL_GetError() + ")";
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        return;
    }
    // The surface's pages are new: the kernel maps each on its first write, here rather than in the
    // first frame. The first frame paints every pixel.
    SDL_FillRect(surface, nullptr, 0);
}

SDL_Window* WindowStart::finish(std::string& error) {
    assertMainThread();
    if (m_finished) {
        error = "the window was taken already";
        return nullptr;
    }
    m_finished = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    restoreLocale();
    if (m_startPending) {
        start();
    }
    if (m_window == nullptr) {
        error = m_error;
        if (m_videoStarted) {
            SdlSubsystems::stop(SDL_INIT_VIDEO);
        }
    }
    return m_window;
}

void WindowStart::restoreLocale() {
    if (m_ownLocale != nullptr) {
        uselocale(m_previousLocale);
        freelocale(m_ownLocale);
        m_ownLocale = nullptr;
    }
}

WindowStart::~WindowStart() {
    if (m_finished) {
        return;
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    restoreLocale();
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
    if (m_videoStarted) {
        SdlSubsystems::stop(SDL_INIT_VIDEO);
    }
}

}  // namespace platform
