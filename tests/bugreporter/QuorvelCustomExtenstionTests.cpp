/*
 * Tests the recording controls of the custom extension: the pen button toggling a full-screen
 * drawing canvas and its tool picker, the stop button opening the broadcast sheet, where the stop
 * window goes, and fetching the newest video from the photo library into a temporary file.
 * Received gathers completion URLs under a mutex because fetches may complete on background
 * threads. Each test starts with a root controller on screen. The tests move time with settle()
 * and settleBackground() and check the flags kept in user defaults.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

#include "bugreporter/QuorvelCustomExtenstion.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Timer.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/system/BroadcastSheet.h"
#include "platform/ui/ToolPicker.h"
#include "tests/bugreporter/QuorvelRecordingFixture.h"
#include "tests/support/TestVideo.h"

using quorvel::QuorvelCustomExtenstion;
using quorvel::QuorvelStorageKeys;

namespace {

// What a fetch hands over, from whichever thread it arrives on.
class Received {
public:
    QuorvelCustomExtenstion::VideoCompletion completion() {
        // The lambda captures this, so the Received must outlive every fetch given the completion;
        // several fetches can add to one list.
        return [this](const platform::URL& url) {
            std::lock_guard lock(m_mutex);
            m_urls.push_back(url);
        };
    }
    std::vector<platform::URL> urls() const {
        // Returns a copy taken under the lock, so callers never touch the list while a fetch is
        // adding to it.
        std::lock_guard lock(m_mutex);
        return m_urls;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<platform::URL> m_urls;
};

class QuorvelCustomExtenstionTest : public quorvel_test::QuorvelRecordingFixture {
protected:
    void SetUp() override {
        QuorvelRecordingFixture::SetUp();
        showRoot();
    }
};

TEST_F(QuorvelCustomExtenstionTest, PenPressesToggleOneFullScreenCanvasAndTheTitle) {
    // A view of the host that happens to carry the canvas's tag (the game's first card does).
    auto card = platform::View::create({ 10, 10, 40, 40 });
    card->setTag(QuorvelCustomExtenstion::canvasTag);
    root->view()->addSubview(card);

    const struct {
        const char* title;
        bool state;
        std::size_t canvases;
    } presses[] = { { "Hide", true, 1 }, { "Pen", false, 0 }, { "Hide", true, 1 }, { "Pen", false, 0 } };
    for (const auto& press : presses) {
        std::optional<bool> handed;
        // The callback is called within the press and receives the new pen state.
        recording->handlePencilClick([&](bool on) { handed = on; });
        EXPECT_EQ(handed, press.state);
        EXPECT_EQ(pencilTitle(), press.title);
        EXPECT_EQ(canvases(*window), press.canvases);
        EXPECT_EQ(card->superview(), root->view());
    }

    // An empty callback is accepted; this fifth press turns the pen on again.
    recording->handlePencilClick({});
    const auto& canvas = recording->canvas;
    EXPECT_EQ(window->subviews().back(), canvas);
    EXPECT_EQ(canvas->frame(), platform::Screen::main().bounds());
    EXPECT_EQ(canvas->backgroundColor(), platform::Color::clearColor());
    EXPECT_EQ(canvas->tool(),
              (platform::InkingTool { platform::InkType::pen, platform::Color::blackColor(), 30 }));
    EXPECT_TRUE(canvas->isFirstResponder());
    EXPECT_TRUE(platform::ToolPicker::sharedToolPicker(window)->isVisible());

    // Ink drawn on it is emptied when the pen goes off.
    driver.drag({ { 100, 300 }, { 200, 400 } });
    EXPECT_FALSE(canvas->drawing().isEmpty());
    // The sixth press turns the pen off.
    recording->handlePencilClick({});
    EXPECT_TRUE(canvas->drawing().isEmpty());
    EXPECT_TRUE(canvas->isHidden());
    EXPECT_FALSE(platform::ToolPicker::sharedToolPicker(window)->isVisible());
}

TEST_F(QuorvelCustomExtenstionTest, StopOpensTheSheetTakesTheCanvasAwayAndClearsTheFlagBeforeItsCompletion) {
    // Set beforehand so the test can see the stop clear it.
    defaults().setBool(QuorvelStorageKeys::screenRecordingOn, true);
    recording->handlePencilClick({});
    ASSERT_EQ(canvases(*window), 1U);

    std::optional<bool> handed;
    // The checks run inside the completion, which proves that the sheet, the canvas removal and
    // the cleared flag all happen before it is called.
    recording->handleStopClick([&](bool value) {
        handed = value;
        EXPECT_TRUE(platform::BroadcastSheet::isVisible());
        EXPECT_EQ(canvases(*window), 0U);
        EXPECT_FALSE(defaults().boolForKey(QuorvelStorageKeys::screenRecordingOn));
    });
    EXPECT_EQ(handed, true);
    // The pen flag and its title survive the stop, into the next recording.
    EXPECT_TRUE(recording->stopButtonWindow->isPencilButtonClicked);
    EXPECT_EQ(pencilTitle(), "Hide");
}

TEST_F(QuorvelCustomExtenstionTest, ShowingTheStopWindowPutsItInFrontOnTheFirstWindow) {
    recording->handlePencilClick({});
    recording->showStopButtonWindow();
    settle();
    EXPECT_TRUE(stopWindowShown());
    EXPECT_EQ(window->subviews().back(), recording->stopButtonWindow->overlayWindow);
    EXPECT_EQ(recording->stopButtonWindow->overlayWindow->frame(), (platform::Rect { 250, 669, 130, 60 }));
}

TEST_F(QuorvelCustomExtenstionTest, TheNewestAssetIsExportedUnderAUniqueNameWithItsOwnExtensionOrMp4) {
    struct Case {
        const char* name;
        const char* extension;
    };
    // A name with an extension keeps it, case included (".MOV"); a name without one gets ".mp4".
    const Case cases[] = { { "clip.MOV", ".MOV" }, { "clip", ".mp4" }, { "IMG_0002.mp4", ".mp4" } };
    // Creation times 1010, 1020 and 1030 make each case's video the newest asset.
    double created = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        addVideo(c.name, created += 10);
        defaults().setBool(QuorvelStorageKeys::screenRecordingOn, true);
        defaults().setData(QuorvelStorageKeys::recordingTime, platform::Data { 1 });
        Received received;
        recording->fetchLastRecordedVideo(received.completion());
        // Both flags are cleared within the call, before the background export runs.
        EXPECT_FALSE(defaults().boolForKey(QuorvelStorageKeys::screenRecordingOn));
        EXPECT_FALSE(defaults().object(QuorvelStorageKeys::recordingTime));
        settleBackground();
        const auto urls = received.urls();
        ASSERT_EQ(urls.size(), 1U);
        const std::filesystem::path file = urls[0].path();
        EXPECT_EQ(file.extension(), c.extension);
        EXPECT_EQ(file.parent_path(), platform::AppContainer::tmp());
        // Probing the file shows it is a real H.264 video longer than 1.5 seconds.
        const auto probe = lumaro::testing::probeVideo(file);
        EXPECT_EQ(probe.videoCodec, "h264");
        EXPECT_GT(probe.duration, 1.5);
    }
}

TEST_F(QuorvelCustomExtenstionTest, ANewestPictureOrNoAccessGivesNoCompletion) {
    addVideo("clip.mp4", 1000);
    // A picture newer than the video: only a newest asset that is a video gets exported.
    addPicture(2000);
    Received received;
    recording->fetchLastRecordedVideo(received.completion());
    settleBackground();
    EXPECT_TRUE(received.urls().empty());
    EXPECT_EQ(alertOver(*root), nullptr);

    // Without access: the warning shows on the root, and the fetch finds nothing.
    platform::PhotoLibrary::setAuthorizationStatus(platform::PhotoAuthorizationStatus::Denied);
    addVideo("later.mp4", 3000);
    recording->fetchLastRecordedVideo(received.completion());
    settleBackground();
    // The background queue runs first, then the main loop, on which the warning is presented.
    settle();
    EXPECT_TRUE(received.urls().empty());
    auto alert = alertOver(*root);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), QuorvelCustomExtenstion::photoAccessWarning);
    EXPECT_EQ(alert->title(), "");
}

TEST_F(QuorvelCustomExtenstionTest, TheTakenUpPathFetchesAfterTheStopPressAndAgainAfterTheCaptureEnds) {
    addVideo("recording.mp4", 1000);
    // With the screen captured, restoreRecordingControls brings back the stop window.
    platform::Screen::main().setCaptured(true);
    Received fromStop;
    Received fromObserver;
    // Two receivers keep the fetch started by the stop press apart from the one started by the
    // capture-end observer.
    recording->setStopRecordingCompletion(fromObserver.completion());
    recording->restoreRecordingControls(fromStop.completion());
    settle();
    ASSERT_TRUE(stopWindowShown());

    // The pen while captured: the stop window comes back above the new canvas.
    ASSERT_TRUE(driver.tap(recording->stopButtonWindow->pencilButton));
    settle();
    EXPECT_EQ(canvases(*window), 1U);
    EXPECT_EQ(window->subviews().back(), recording->stopButtonWindow->overlayWindow);

    // The stop press opens the sheet and removes the canvas within the tap.
    ASSERT_TRUE(driver.tap(recording->stopButtonWindow->stopButton));
    EXPECT_TRUE(platform::BroadcastSheet::isVisible());
    EXPECT_EQ(canvases(*window), 0U);
    platform::BroadcastSheet::cancel();
    // The capture ends a second later.
    settle(1);
    platform::Screen::main().setCaptured(false);

    defaults().setBool(QuorvelStorageKeys::screenRecordingOn, true);
    // Setting the flag again lets the fetch show by clearing it. At 2.4 s after the press it is
    // still set; at 2.6 s it is cleared.
    settle(1.4);  // 2.4 s after the press: nothing fetched yet
    EXPECT_TRUE(defaults().boolForKey(QuorvelStorageKeys::screenRecordingOn));
    settle(0.2);
    settleBackground();
    EXPECT_EQ(fromStop.urls().size(), 1U);
    // Only the stop press's completion has received a URL so far.
    EXPECT_TRUE(fromObserver.urls().empty());
    EXPECT_FALSE(defaults().boolForKey(QuorvelStorageKeys::screenRecordingOn));

    defaults().setBool(QuorvelStorageKeys::screenRecordingOn, true);
    // The capture ended 1 s after the press, so 2.6 + 0.8 = 3.4 s after the press is 2.4 s after
    // the end; the observer's fetch comes 0.2 s later.
    settle(0.8);  // 2.4 s after the capture ended
    EXPECT_TRUE(defaults().boolForKey(QuorvelStorageKeys::screenRecordingOn));
    settle(0.2);
    settleBackground();
    EXPECT_EQ(fromObserver.urls().size(), 1U);
    EXPECT_EQ(fromStop.urls().size(), 1U);
    // Once the capture has ended and both fetches are done, the stop window is no longer shown.
    EXPECT_FALSE(stopWindowShown());
}

}  // namespace
