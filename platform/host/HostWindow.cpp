/*
 * Shows the application's screen in an SDL window and feeds the window's input to HostEvents. run
 * composes the first frame while WindowStart may still be starting the video system, then opens
 * the window and loops. Each turn runs the main run loop's due work, draws a frame when one is
 * needed and the frame interval has passed, and waits for an SDL event no longer than until the
 * next delayed call or frame. Posting work to the main run loop calls a wake hook that pushes a
 * registered SDL event, with at most one pending at a time. The letterboxed device screen is
 * blitted from the compositor's pixels.
 */
#include "platform/host/HostWindow.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "platform/foundation/LaunchQuiet.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HostEvents.h"
#include "platform/host/SdlSubsystems.h"
#include "platform/host/WindowStart.h"
#include "platform/media/ScreenRecorder.h"
#include "platform/system/BroadcastSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {

// 16667 µs is 1/60 s rounded; frames closer together than this are put off.
constexpr auto kFrameInterval = std::chrono::microseconds(16667);  // 60 frames a second at most
constexpr Uint8 kBarGrey = 0x20;
constexpr int kIndicatorWidth = 4;

// The SDL event that wakes the event wait when work is posted to the main run loop, and whether one
// is already on its way (so that a burst of posts queues one event, not thousands).
std::atomic<Uint32> wakeEventType { 0 };
// Cleared when the event is handled or when pushing it fails, so the next post pushes again.
std::atomic<bool> wakePending { false };

void wakeEventWait() {
    Uint32 type = wakeEventType.load();
    // A type of zero means no event type was registered yet, so there is nothing to wake.
    if (type == 0 || wakePending.exchange(true)) {
        return;
    }
    SDL_Event event {};
    event.type = type;
    if (SDL_PushEvent(&event) <= 0) {
        wakePending = false;
    }
}

}  // namespace

const char* HostWindow::keyHelp() {
    return "F1 help  F5 shake  F6 screenshot  F7 home  F8 record  Esc quit";
}

std::optional<std::string> HostWindow::missingDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    auto named = [](const char* value) { return value != nullptr && *value != '\0'; };
    // A named SDL_VIDEODRIVER counts as a display too, so a chosen driver is tried without DISPLAY
    // or WAYLAND_DISPLAY.
    if (named(driver) || named(x11) || named(wayland)) {
        return std::nullopt;
    }
    return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
}

std::unique_ptr<HostWindow> HostWindow::create(std::string title, std::unique_ptr<WindowStart> start) {
    return std::unique_ptr<HostWindow>(new HostWindow(std::move(title), std::move(start)));
}

HostWindow::HostWindow(std::string title, std::unique_ptr<WindowStart> start)
    : m_start(std::move(start)), m_title(std::move(title)) {}

bool HostWindow::openWindow(std::string& error) {
    // The window comes from the start begun during launch; without one, m_window stays null and
    // run answers false.
    m_window = m_start ? m_start->finish(error) : nullptr;
    if (m_window == nullptr) {
        return false;
    }
    // The event type is registered once per process and kept across windows. SDL_RegisterEvents
    // answers (Uint32)-1 when no types are left, and waking then stays off.
    if (wakeEventType == 0) {
        Uint32 type = SDL_RegisterEvents(1);
        if (type != static_cast<Uint32>(-1)) {
            wakeEventType = type;
        }
    }
    // Turns on text input so typed characters arrive as SDL_TEXTINPUT events for typeText.
    SDL_StartTextInput();
    return true;
}

HostWindow::~HostWindow() {
    // Unhooked first, so posts no longer push wake events once the window is gone.
    RunLoop::main().setWakeHook(nullptr);
    if (m_window != nullptr) {
        SDL_StopTextInput();
        SDL_DestroyWindow(m_window);
        SdlSubsystems::stop(SDL_INIT_VIDEO);
    }
}

// ---- The loop

bool HostWindow::run(HostEvents& events, std::string& error) {
    assertMainThread();
    auto& loop = RunLoop::main();
    auto& recorder = ScreenRecorder::shared();
    recorder.attachHostCompositor(&m_compositor);
    // A snapshot of a screen that has not changed since it was shown is a copy of the shown picture.
    Application::shared().setCurrentScreenPictureSource(
        [this] { return m_compositor.currentScreenPicture(); });
    // The recording indicator is the window's, outside the device's screen.
    auto captured = NotificationCenter::defaultCenter().addObserverForName(
        Screen::capturedDidChangeNotification, &Screen::main(), [this](const Notification&) {
            m_needsPresent = true;
            updateTitle();
        });
    // Undoes every hook run installed, on both the failure path and the normal exit.
    auto detach = [&] {
        NotificationCenter::defaultCenter().removeObserver(captured);
        recorder.attachHostCompositor(nullptr);
        Application::shared().setCurrentScreenPictureSource(nullptr);
        loop.setWakeHook(nullptr);
    };
    updateOverlay(events);
    // The first frame is rendered and composed while the video system may still be starting.
    loop.runUntilIdle();
    if (m_compositor.needsCompose()) {
        compose();
    }
    if (!openWindow(error)) {
        detach();
        return false;
    }
    // The wake hook is installed only once the window is open and the event type may be
    // registered.
    loop.setWakeHook(wakeEventWait);
    updateTitle();
    while (!events.isTerminated()) {
        loop.runUntilIdle();
        // m_quitRequested is set outside this loop; the application quits through HostEvents, and
        // posted work runs before the loop ends.
        if (m_quitRequested) {
            events.quit();
            loop.runUntilIdle();
            break;
        }
        drawFrame(false);

        SDL_Event event {};
        int timeout = waitTimeout();
        // A negative timeout means nothing is due, so the wait blocks until an event, a wake event
        // included.
        int got = timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout);
        if (got == 0) {
            continue;  // a delayed call or the next frame is due
        }
        // The waited-for event and then every queued one are handled before posted work runs
        // again, stopping early once one of them ends the application.
        do {
            handle(event, events);
        } while (!events.isTerminated() && SDL_PollEvent(&event) != 0);
    }
    detach();
    return true;
}

void HostWindow::updateTitle() {
    if (m_window == nullptr) {
        return;  // the window takes the title when it opens
    }
    std::string title = m_title;
    if (ScreenRecorder::shared().isRecording()) {
        title = "\u25CF REC \u2014 " + title;
    }
    SDL_SetWindowTitle(m_window, title.c_str());
}

int HostWindow::waitTimeout() const {
    auto& loop = RunLoop::main();
    std::optional<double> wait;
    if (auto due = loop.nextDueTime()) {
        // Time until the earliest delayed call, never negative.
        wait = std::max(0.0, *due - loop.now());
    }
    // A frame bounds the wait only while there is something to present and the window is shown.
    // For example, 10 ms after the last frame the wait is at most about 6.667 ms, which rounds up
    // to 7.
    if (!isMinimised() && (m_needsPresent || m_compositor.needsCompose())) {
        auto sinceFrame = std::chrono::steady_clock::now() - m_lastFrame;
        double untilFrame = std::max(0.0, std::chrono::duration<double>(kFrameInterval - sinceFrame).count());
        wait = wait ? std::min(*wait, untilFrame) : untilFrame;
    }
    if (!wait) {
        return -1;
    }
    // Rounded up, so that the loop does not wake just before what it waits for and spin.
    return static_cast<int>(std::ceil(*wait * 1000));
}

bool HostWindow::isMinimised() const {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
}

// ---- Drawing

Letterbox HostWindow::windowLetterbox() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    // Fits the device screen's size into the window's current size; handle uses this to turn mouse
    // coordinates into screen points.
    return Letterbox::fit(Screen::main().bounds().size,
                          { static_cast<Float>(width), static_cast<Float>(height) });
}

void HostWindow::compose() {
    // The recorder is told only when compose answers true.
    if (m_compositor.compose()) {
        ScreenRecorder::shared().hostComposed();
    }
}

bool HostWindow::drawFrame(bool force) {
    // A minimised window draws nothing, and waitTimeout then sets no frame deadline.
    if (isMinimised()) {
        return false;
    }
    auto now = std::chrono::steady_clock::now();
    bool composeDue = m_compositor.needsCompose();
    // force draws even when nothing changed and the interval has not passed; run passes false.
    if (!force && !composeDue && !m_needsPresent) {
        return false;
    }
    if (!force && now - m_lastFrame < kFrameInterval) {
        return false;  // the wait's time-out brings the loop back for the next frame
    }
    if (composeDue) {
        compose();
    }
    // Fetched at every frame: a resized window gets a new surface.
    SDL_Surface* target = SDL_GetWindowSurface(m_window);
    if (target == nullptr) {
        return false;
    }
    Letterbox box = Letterbox::fit(Screen::main().bounds().size,
                                   { static_cast<Float>(target->w), static_cast<Float>(target->h) });
    // The whole surface is filled grey first, so the bars around the letterboxed screen are
    // covered after a resize.
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, kBarGrey, kBarGrey, kBarGrey));
    // Without compositor pixels, only the grey is shown.
    if (m_compositor.pixels() != nullptr) {
        SDL_Rect destination { static_cast<int>(box.destination.x()), static_cast<int>(box.destination.y()),
                               static_cast<int>(box.destination.width()),
                               static_cast<int>(box.destination.height()) };
        // The picture read in place, its alpha ignored: the screen shows black where no window draws.
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(
                m_compositor.pixels()),  // NOLINT(cppcoreguidelines-pro-type-const-cast)
            m_compositor.pixelWidth(), m_compositor.pixelHeight(), 32, m_compositor.stride(),
            SDL_PIXELFORMAT_RGB888);
        // The wrapping surface borrows the compositor's buffer and is freed right after the blit,
        // so those pixels must stay in place until then.
        if (picture != nullptr) {
            // Smooth scaling where the window's pixels match the picture's, else the plain blit.
            if (target->format->format != SDL_PIXELFORMAT_RGB888 ||
                SDL_SoftStretchLinear(picture, nullptr, target, &destination) != 0) {
                SDL_BlitScaled(picture, nullptr, target, &destination);
            }
            SDL_FreeSurface(picture);
        }
        if (ScreenRecorder::shared().isRecording()) {
            drawRecordingIndicator(*target, destination);
        }
    }
    SDL_UpdateWindowSurface(m_window);
    // The first shown frame ends the launch-quiet period, so libraries held back during launch are
    // set up after it.
    if (!m_shownFirstFrame) {
        // Launch timing (bench/launch_bench) watches for this line.
        m_shownFirstFrame = true;
        launch_quiet::end();
        log::line("Window: first frame shown.");
    }
    // m_lastFrame holds the time read before composing, so time spent composing counts toward the
    // interval.
    m_lastFrame = now;
    m_needsPresent = false;
    return true;
}

void HostWindow::drawRecordingIndicator(SDL_Surface& target, const SDL_Rect& screen) {
    // A red frame just outside the device's screen (in the bars), or along the window's edges when the
    // screen fills the window; never over the screen's pixels, which recordings and snapshots take.
    const Uint32 red = SDL_MapRGB(target.format, 0xE0, 0x20, 0x20);
    // For example, a screen at (100, 0, 400, 800) gives a frame with y at -4, which lies outside
    // the surface, so the indicator runs along the window's edges instead.
    SDL_Rect frame { screen.x - kIndicatorWidth, screen.y - kIndicatorWidth, screen.w + 2 * kIndicatorWidth,
                     screen.h + 2 * kIndicatorWidth };
    if (frame.x < 0 || frame.y < 0 || frame.x + frame.w > target.w || frame.y + frame.h > target.h) {
        frame = { 0, 0, target.w, target.h };
    }
    const SDL_Rect edges[] = {
        { frame.x, frame.y, frame.w, kIndicatorWidth },
        { frame.x, frame.y + frame.h - kIndicatorWidth, frame.w, kIndicatorWidth },
        { frame.x, frame.y, kIndicatorWidth, frame.h },
        { frame.x + frame.w - kIndicatorWidth, frame.y, kIndicatorWidth, frame.h },
    };
    SDL_FillRects(&target, edges, 4, red);
}

void HostWindow::updateOverlay(const HostEvents& events) {
    std::vector<std::string> lines;
    // Help comes before the at-home notice; with neither, an empty list is set.
    if (m_showHelp) {
        lines = { "Keys",
                  "F1   show or hide this help",
                  "F5   shake the device",
                  "F6   take a screenshot",
                  "F7   home: to the background, again: back",
                  "F8   screen recording: start or stop it",
                  "Esc  quit (as does closing the window)",
                  "",
                  "The mouse is your finger; typing goes to the text field being edited.",
                  "Backspace deletes, Return ends the line." };
    } else if (events.isAtHome()) {
        lines = { "The application is in the background.", "Press F7 to go back to it." };
    }
    m_compositor.setOverlay(std::move(lines));
}

// ---- Events

void HostWindow::handle(const SDL_Event& event, HostEvents& events) {
    // Checked before the switch because the wake type is known only at run time. The zero test
    // keeps an unregistered type from matching an event whose type is 0.
    if (event.type == wakeEventType.load() && event.type != 0) {
        wakePending = false;
        return;  // the loop runs the posted work next
    }
    switch (event.type) {
        case SDL_QUIT:
            events.quit();
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    events.windowFocusLost();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    events.windowFocusGained();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    events.windowMinimised();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    events.windowRestored();
                    // A restored window needs a redraw, since nothing was drawn while it was
                    // minimised.
                    m_needsPresent = true;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    events.quit();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    m_needsPresent = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Only the left button counts, and not the mouse events SDL makes from touches.
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                // A press in the grey bars gives no screen point and starts no touch.
                if (auto point = windowLetterbox().screenPoint(
                        { static_cast<Float>(event.button.x), static_cast<Float>(event.button.y) })) {
                    events.pointerDown(*point, event.button.clicks);
                }
            }
            break;
        case SDL_MOUSEMOTION:
            if (events.isTouching()) {
                // Moves and the release are clamped to the screen, so a drag that leaves the
                // picture keeps its touch at the edge.
                events.pointerMoved(windowLetterbox().clampedScreenPoint(
                    { static_cast<Float>(event.motion.x), static_cast<Float>(event.motion.y) }));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && events.isTouching()) {
                events.pointerUp(windowLetterbox().clampedScreenPoint(
                    { static_cast<Float>(event.button.x), static_cast<Float>(event.button.y) }));
            }
            break;
        case SDL_TEXTINPUT:
            events.typeText(event.text.text);
            break;
        case SDL_KEYDOWN:
            handleKey(event, events);
            break;
        default:
            break;
    }
}

void HostWindow::handleKey(const SDL_Event& event, HostEvents& events) {
    // Key repeats reach only Backspace, so holding it keeps deleting; every other key acts once
    // per press.
    bool repeat = event.key.repeat != 0;
    switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
            events.backspaceKey();
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (!repeat) {
                events.returnKey();
            }
            break;
        case SDLK_F1:
            if (!repeat) {
                m_showHelp = !m_showHelp;
                updateOverlay(events);
            }
            break;
        case SDLK_F5:
            if (!repeat) {
                events.shake();
            }
            break;
        case SDLK_F6:
            if (!repeat) {
                events.userScreenshot();
            }
            break;
        case SDLK_F7:
            if (!repeat) {
                events.homeKey();
                // The overlay is updated after the home key so the at-home notice appears or goes
                // away.
                updateOverlay(events);
            }
            break;
        case SDLK_F8:
            if (!repeat) {
                BroadcastSheet::present();
            }
            break;
        case SDLK_ESCAPE:
            if (!repeat) {
                events.quit();
            }
            break;
        default:
            break;
    }
}

}  // namespace platform
