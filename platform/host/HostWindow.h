#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/host/Letterbox.h"
#include "platform/host/ScreenCompositor.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace platform {

class HostEvents;
class WindowStart;

// The desktop window that shows the device's screen: resizable, the screen scaled to fit it with
// its aspect kept (bars around it), drawn only when something changed or an animation runs, at most
// 60 times a second. The mouse is the finger; the keyboard types into the first responder; keys
// stand for the device's buttons (listed in the title, and by F1 on the screen):
//   F1 help   F5 shake   F6 screenshot   F7 home (again: back)   F8 record   Esc quit
// F8 opens the device's broadcast sheet (start or stop a screen recording); while the device records,
// the window shows a red frame around the screen and "REC" in its title, outside the screen's pixels.
// Focus, minimising, restoring and closing the window reach the application's life cycle through
// HostEvents.
//
// run() owns the main thread: it composes the launched application's first frame while the window's
// start (WindowStart, begun early in the launch) may still run, then takes the window; it runs the main
// run loop between events and sleeps in the event wait until an event arrives, a delayed call falls
// due, another thread posts to the loop, or the next frame of an animation is due. Main thread only.
class HostWindow {
public:
    // Why no window can be opened at all (neither a display nor a video driver is named), or none.
    static std::optional<std::string> missingDisplay();
    // The window that will show the application once `start` has opened it.
    static std::unique_ptr<HostWindow> create(std::string title, std::unique_ptr<WindowStart> start);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Opens the window and runs until the application quits (Esc, closing the window, or
    // requestQuit()); answers true then. Answers false, with `error` saying why, when the window
    // cannot be opened (the video system did not start, or the window or its surface could not be
    // made): then no event was handled.
    bool run(HostEvents& events, std::string& error);
    // Asks run() to quit the application (from the main run loop, for example on a signal).
    void requestQuit() { m_quitRequested = true; }

    // The text of the window title's key list.
    static const char* keyHelp();

private:
    HostWindow(std::string title, std::unique_ptr<WindowStart> start);

    // Waits for the window's start and takes the window.
    bool openWindow(std::string& error);
    void handle(const SDL_Event& event, HostEvents& events);
    void handleKey(const SDL_Event& event, HostEvents& events);
    void updateOverlay(const HostEvents& events);
    void updateTitle();
    void drawRecordingIndicator(SDL_Surface& target, const SDL_Rect& screen);
    // Renders and composes what changed, and hands the picture to a running recording.
    void compose();
    // Composes what changed and shows it; answers whether a frame was shown.
    bool drawFrame(bool force);
    // Milliseconds the event wait may sleep (-1: until an event).
    int waitTimeout() const;
    Letterbox windowLetterbox() const;
    bool isMinimised() const;

    std::unique_ptr<WindowStart> m_start;
    SDL_Window* m_window { nullptr };
    std::string m_title;
    ScreenCompositor m_compositor;
    bool m_showHelp { false };
    bool m_quitRequested { false };
    bool m_needsPresent { true };
    bool m_shownFirstFrame { false };
    std::chrono::steady_clock::time_point m_lastFrame {};
};

}  // namespace platform
