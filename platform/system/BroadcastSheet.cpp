/*
 * Keeps the single broadcast sheet in a function-local static: its window, its controller and the
 * countdown timer's id, where 0 means no timer. present creates and shows the window.
 * startCountdown starts countDown, which reposts itself once per step until it reaches zero and
 * then starts the recorder. close cancels the timer, drops the window and controller, and closes
 * the window. stopRecording, cancel and a successful start all end through close.
 */
#include "platform/system/BroadcastSheet.h"

#include "platform/foundation/RunLoop.h"
#include "platform/media/ScreenRecorder.h"
#include "platform/system/BroadcastSheetViewController.h"
#include "platform/system/SystemWindow.h"

namespace platform {

namespace {

// Above the application's windows, its alerts and the platform's other sheets.
constexpr WindowLevel kSheetWindowLevel = windowLevelAlert + 30;

// countdown is 0 whenever no countdown step is pending; cancelCountdown and startCountdown depend
// on this.
struct SheetState {
    std::shared_ptr<Window> window;
    std::shared_ptr<BroadcastSheetViewController> sheet;
    RunLoop::TimerId countdown { 0 };
};

SheetState& state() {
    static SheetState sheet;
    return sheet;
}

void cancelCountdown() {
    if (state().countdown != 0) {
        RunLoop::main().cancel(state().countdown);
        state().countdown = 0;
    }
}

// State is emptied before SystemWindow::close runs, so isVisible answers false from then on.
void close() {
    cancelCountdown();
    auto window = std::move(state().window);
    state().window.reset();
    state().sheet.reset();
    SystemWindow::close(window);
}

// Starting from kCountdownSeconds, it shows 3, then 2, then 1, and on the step that reaches 0 it
// starts the capture.
void countDown(int secondsLeft) {
    if (secondsLeft == 0) {
        state().countdown = 0;
        // The sheet goes before the capture starts, so that the recording does not show it.
        auto sheet = state().sheet;
        auto window = state().window;
        if (window) {
            window->setHidden(true);
        }
        // start answers a failure message. The window comes back with the message and the Start
        // button enabled again, and because the timer id is already 0, the user can retry.
        if (auto failure = ScreenRecorder::shared().start()) {
            if (window && sheet) {
                window->setHidden(false);
                sheet->showMessage("The recording could not start: " + *failure);
                sheet->showRecorderState();
            }
            return;
        }
        close();
        return;
    }
    if (state().sheet) {
        state().sheet->showCountdown(secondsLeft);
    }
    // The id is stored so that cancel or stop can abandon the countdown midway.
    state().countdown = RunLoop::main().postDelayed(1, [secondsLeft] { countDown(secondsLeft - 1); });
}

}  // namespace

void BroadcastSheet::present(const std::string& preferredExtension) {
    assertMainThread();
    // A window hidden while the capture starts does not count as visible.
    if (isVisible()) {
        return;
    }
    auto sheet = BroadcastSheetViewController::create(preferredExtension);
    state().window = SystemWindow::show(sheet, kSheetWindowLevel);
    state().sheet = sheet;
}

bool BroadcastSheet::isVisible() {
    return state().window != nullptr && !state().window->isHidden();
}

std::shared_ptr<BroadcastSheetViewController> BroadcastSheet::visibleSheet() {
    return isVisible() ? state().sheet : nullptr;
}

void BroadcastSheet::startCountdown() {
    assertMainThread();
    // Refuses when there is no sheet, when a countdown is already running, or when a recording is
    // under way.
    if (!isVisible() || state().countdown != 0 || ScreenRecorder::shared().isRecording()) {
        return;
    }
    state().sheet->showMessage({});
    countDown(kCountdownSeconds);
}

// The sheet closes before the recorder is stopped.
void BroadcastSheet::stopRecording() {
    assertMainThread();
    close();
    ScreenRecorder::shared().stop();
}

void BroadcastSheet::cancel() {
    assertMainThread();
    close();
}

}  // namespace platform
