#pragma once

#include <memory>
#include <string>

namespace platform {

class BroadcastSheetViewController;

// The platform's broadcast sheet: the device's control for its screen recorder (ScreenRecorder), shown
// in a window of its own above the application and every other window. It names the recorder and the
// preferred extension it was opened with, and offers "Start Recording" while the device is not
// recording (a three-second countdown, then the capture starts and the sheet closes), "Stop Recording"
// while it is (the recording ends, is saved into the photo library, and the sheet closes), and
// "Cancel" (closes the sheet; a countdown under way is abandoned).
//
// Opened by a broadcast picker view's "buttonPressed:", by the device's recording control (F8 in the
// window, the script step "record"), at any time, whatever the application shows. Opening it while it
// shows changes nothing. Main thread only.
class BroadcastSheet {
public:
    static constexpr int kCountdownSeconds = 3;
    static constexpr const char* kRecorderName = "Screen Recording";

    static void present(const std::string& preferredExtension = {});
    static bool isVisible();
    static std::shared_ptr<BroadcastSheetViewController> visibleSheet();

    // What the sheet's buttons do.
    static void startCountdown();
    static void stopRecording();
    static void cancel();

    BroadcastSheet() = delete;
};

}  // namespace platform
