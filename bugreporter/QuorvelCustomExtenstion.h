#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/net/URL.h"

namespace platform {
class CanvasView;
class Window;
}  // namespace platform

namespace quorvel {

class QuorvelStopVideoRecordingWindow;

// The framework's screen recording, through the device's own recorder: it opens the system's
// broadcast sheet (where the user starts and stops the recording, which the system saves into the
// photo library), keeps the floating stop window over the application while the screen is captured,
// lays a pen canvas over the application on request, and when the capture has ended exports the
// library's newest video to a file in the temporary folder and hands that file's URL on. One shared
// instance for the process (the name is spelt so), made on first use and never destroyed.
//
// Threads: every operation is called on the main thread, and the 2.5-second timers run on the main run
// loop's clock. fetchLastRecordedVideo answers off the main thread: the image manager and the export
// call back on global queues, so every receiver moves its interface work to the main queue itself.
//
// The recording flag (QUORVEL-SCREEN-RECORDING-ON) is cleared by the stop action and by every fetch,
// which also removes the start time (QUORVEL-RECORDING-TIME). Nothing here throws or logs: a fetch
// that finds no video, an export session refused or an image-manager error end silently, and a failed
// export still hands on its URL (the receiver deals with a missing or short file).
class QuorvelCustomExtenstion : public std::enable_shared_from_this<QuorvelCustomExtenstion> {
public:
    using VideoCompletion = std::function<void(const platform::URL& video)>;
    using FlagCompletion = std::function<void(bool)>;

    static constexpr double fetchDelay = 2.5;
    static constexpr int canvasTag = 101;
    static constexpr double penWidth = 30;

    static std::shared_ptr<QuorvelCustomExtenstion> sharedInstance();

    QuorvelCustomExtenstion(const QuorvelCustomExtenstion&) = delete;
    QuorvelCustomExtenstion& operator=(const QuorvelCustomExtenstion&) = delete;

    // The floating stop window, built with the instance; its users install its actions.
    const std::shared_ptr<QuorvelStopVideoRecordingWindow> stopButtonWindow;
    // The canvas last made by setPencilCanvasVisible(true) (at first a plain one that is never shown).
    std::shared_ptr<platform::CanvasView> canvas;

    // The receiver of the recording that the capture-change path fetches (set by the start when it
    // takes up a recording from the previous launch). Read from the export's thread, hence the lock.
    VideoCompletion stopRecordingCompletion() const;
    void setStopRecordingCompletion(VideoCompletion completion);

    // Puts the stop window in front on the application's first window, and shows it.
    void showStopButtonWindow();
    // The taken-up path: the stop window with stop and pen actions of its own, and the capture-change
    // observer (never removed). The stop action's fetch hands its URL to `completion`.
    void restoreRecordingControls(const VideoCompletion& completion);
    // While the screen is captured, showStopButtonWindow(); otherwise the stop window and the canvas go.
    void followCapture();
    // The capture changed: the window and the canvas go; when the capture has ended, the newest video
    // is fetched 2.5 s later for stopRecordingCompletion.
    void stoppedVideoRecording();
    // Opens the broadcast sheet, takes the canvas away, clears the recording flag, then completion(true).
    void handleStopClick(const FlagCompletion& completion);
    // Toggles the pen: the canvas and the pen button's title ("Hide" while on, "Pen" while off), then
    // completion(the new state).
    void handlePencilClick(const FlagCompletion& completion);
    // Shows a new canvas (full screen, tag 101, a black pen 30 points wide, the window's tool picker)
    // on top of the first window, or empties and removes it.
    void setPencilCanvasVisible(bool visible);
    // Exports the library's newest asset, when it is a video, at medium quality, and hands the file's
    // URL to `completion` off the main thread. Without full photo access a warning alert shows first.
    void fetchLastRecordedVideo(VideoCompletion completion);
    // Presses the system broadcast picker, which opens the broadcast sheet.
    void showBroadcastPicker();

    static constexpr const char* photoAccessWarning =
        "Prior to use bug reporting, your app must need 'NSPhotoLibraryUsageDescription' permission in your "
        "project plist.";

private:
    QuorvelCustomExtenstion();

    // The application's first window (the stop window's own excepted); else a new window on the
    // application's scene, kept in m_fallbackWindow; none without a scene.
    std::shared_ptr<platform::Window> hostWindow();
    // Schedules fetchLastRecordedVideo(completion) 2.5 s from now on the main run loop.
    void fetchLater(VideoCompletion completion);

    mutable std::mutex m_completionMutex;
    VideoCompletion m_stopRecordingCompletion;
    std::shared_ptr<platform::Window> m_fallbackWindow;
};

}  // namespace quorvel
