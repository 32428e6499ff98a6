#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {
class Button;
class Window;
}  // namespace platform

namespace quorvel {

// The floating control shown while the screen is recorded: a round red "Stop" button and, 10 points to
// its right, a round turquoise "Pen" button, in a clear window of 130 by 60 points near the bottom
// right of the screen (laid out once, from the main screen's bounds when it is built). It decides
// nothing: its buttons run the actions its users install (none installed: a press does nothing).
//
// show() and hide() may be called from any thread; they queue their work on the main queue, in call
// order, and return at once. show() grows the window in from a tenth of its size and transparent over
// 0.15 s, then pulses it endlessly between full size and 80 per cent (0.5 s each way) under the layer
// key pulseAnimationUniqueIdentifier, so that a second show() replaces the pulse rather than adding
// one. hide() removes the pulse, shrinks the window out over 0.15 s, hides it and then runs its
// completion on the main thread; a show() queued after a hide() leaves the window shown. The window is placed
// on screen by its user (it is a subview of the application's first window).
class QuorvelStopVideoRecordingWindow : public std::enable_shared_from_this<QuorvelStopVideoRecordingWindow> {
public:
    static constexpr platform::Float buttonSide = 60;
    static constexpr platform::Float buttonGap = 10;
    // The overlay's distance from the right and the bottom of the screen to its own origin.
    static constexpr platform::Float rightOffset = 140;
    static constexpr platform::Float bottomOffset = 175;
    static constexpr double entranceDuration = 0.15;
    static constexpr double pulseDuration = 0.5;
    static constexpr double pulseScale = 0.8;
    static constexpr double hiddenScale = 0.1;
    // The pen button's colour; fixed, whatever theme colour the host sets.
    static constexpr platform::Color pencilColor =
        platform::Color::rgba(29.0 / 255, 211.0 / 255, 229.0 / 255, 1);

    // Builds the window and its buttons (not yet on screen). Main thread.
    static std::shared_ptr<QuorvelStopVideoRecordingWindow> create();
    QuorvelStopVideoRecordingWindow(const QuorvelStopVideoRecordingWindow&) = delete;
    QuorvelStopVideoRecordingWindow& operator=(const QuorvelStopVideoRecordingWindow&) = delete;

    // The container of both buttons: what is shown, hidden and animated.
    std::shared_ptr<platform::Window> overlayWindow;
    const std::shared_ptr<platform::Button> stopButton;
    const std::shared_ptr<platform::Button> pencilButton;
    const std::string pulseAnimationUniqueIdentifier { "com.ScreenRecorder.stop.transform.scale" };
    // Installed by the users; each replaces the one before, nothing clears them.
    std::function<void()> onStopClick;
    std::function<void()> onPencilClick;
    // Whether the pen is on; only the screen-recording object's pen handling changes it.
    bool isPencilButtonClicked { false };

    void show();
    void hide(std::function<void()> completion = {});

    // The buttons' actions.
    void stopRecording();
    void showPencilView();

private:
    QuorvelStopVideoRecordingWindow();
    void startPulse();

    // Entrances and exits started so far (main thread): one that a later one interrupted neither
    // starts the pulse nor hides the window.
    unsigned m_transitions { 0 };
};

}  // namespace quorvel
