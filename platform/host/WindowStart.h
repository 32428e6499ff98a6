#pragma once

#include <locale.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/graphics/Geometry.h"

struct SDL_Window;

namespace platform {

// SDL's video subsystem started and the host's window opened on a thread of their own, as soon as the
// launch knows the window's title and the screen's size, so that the main thread loads and renders the
// first screen meanwhile. That start is the display connection, the keyboard and its input method (whose
// start reads the locale's whole compose table, so that dead keys type), then the window, mapped, and its
// surface, whose fresh pages are touched here rather than by the first frame.
//
// The main thread waits for it (finish()) when it first needs the window; every later SDL call is made on
// the main thread, after that wait, which orders them after everything done here. The library's headers
// ask that events be pumped on the thread that started video; on X11 the X library's connections are safe
// for use from any thread (it starts its thread support as it loads), and neither the connection, the
// input method nor the window belongs to the thread that made them.
//
// To open the input method the library sets the process's locale to the user's for a moment, and then
// back. Until finish() the main thread keeps a copy of the process's locale as it was when the start
// began, so that what it reads and writes (numbers in files, formatted text) never changes form then.
//
// begin(), finish() and the destructor: main thread only.
class WindowStart {
public:
    // `screen`: the device's screen in points; the window shows it point for point, shrunk to fit the
    // desktop when it is larger.
    static std::unique_ptr<WindowStart> begin(std::string title, Size screen);
    // Waits for the start; answers the window, which then belongs to the caller with the video
    // subsystem (SdlSubsystems::stop), or none with `error` saying why. Once.
    SDL_Window* finish(std::string& error);
    // Waits for a start that was never finished, and closes what it opened.
    ~WindowStart();
    WindowStart(const WindowStart&) = delete;
    WindowStart& operator=(const WindowStart&) = delete;

private:
    WindowStart(std::string title, Size screen);
    void start();
    void restoreLocale();

    std::string m_title;
    Size m_screen;
    std::thread m_thread;
    bool m_startPending { false };  // no thread could be made: finish() starts it itself
    bool m_finished { false };
    bool m_videoStarted { false };
    SDL_Window* m_window { nullptr };
    std::string m_error;
    locale_t m_ownLocale { nullptr };
    locale_t m_previousLocale { nullptr };
};

}  // namespace platform
