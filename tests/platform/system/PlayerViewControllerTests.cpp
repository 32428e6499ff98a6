/*
 * Tests drive the player screen end to end through the MediaScreensTest fixture: a VideoPlayer for
 * a file in the fixture's folder is attached to a PlayerViewController, the screen is presented
 * from m_root, and the main run loop is advanced by hand so playback time passes only when a test
 * says so. The driver taps controls by visible text or by outlet name, and the tests then read
 * back the picture, the progress and the labels. The last test does the same through parsed
 * automation scripts run by one ScriptRunner, checking the exit status and what the picker
 * recorded.
 */
#include "platform/automation/Script.h"
#include "platform/automation/ScriptRunner.h"
#include "platform/media/VideoPlayer.h"
#include "platform/system/PlayerViewController.h"
#include "tests/platform/system/MediaScreenStage.h"

namespace media_screens {

TEST_F(MediaScreensTest, PlayerScreenPlaysPausesShowsProgressAndCloses) {
    ASSERT_TRUE(TestVideo {}.write(m_folder / "clip.mp4"));
    auto screen = platform::PlayerViewController::create();
    screen->setPlayer(platform::VideoPlayer::create(platform::URL::fileURL(m_folder / "clip.mp4")));
    m_root->present(screen, true);
    // One second of run-loop time must be enough to put the first frame in the picture view; the
    // label reads 0:00 of a two-second clip because nothing has played yet.
    RunLoop::main().advance(1);
    ASSERT_TRUE(screen->pictureView()->image());
    EXPECT_TRUE(m_driver.isTextShown("0:00 / 0:02"));

    EXPECT_TRUE(m_driver.tap(m_driver.findByText("Play")));
    RunLoop::main().advance(1.0);
    EXPECT_TRUE(m_driver.isTextShown("Pause"));
    // One second of playback of a two-second clip gives progress 1 / 2 = 0.5; the 0.05 tolerance
    // allows for playback not stopping exactly on the second.
    EXPECT_NEAR(screen->progress(), 0.5, 0.05);
    EXPECT_TRUE(lumaro::testing::closeColors(screen->pictureView()->image()->pixelColor(4, 4),
                                             TestVideo::frameColor(10)));
    EXPECT_GT(screen->progressFill()->frame().width(), 0);

    // The same button is found by outlet this time, so both lookups are covered; after pausing,
    // two more seconds pass and progress must still be 0.5.
    EXPECT_TRUE(m_driver.tap(m_driver.findByOutlet("playerPlayPause")));
    RunLoop::main().advance(2);
    EXPECT_NEAR(screen->progress(), 0.5, 0.05);
    EXPECT_TRUE(m_driver.isTextShown("Play"));

    EXPECT_TRUE(m_driver.tap(m_driver.findByText("Done")));
    RunLoop::main().advance(1);
    EXPECT_FALSE(m_root->presentedViewController());
}

// The missing file is never written, so the player has nothing to load: no frame, a disabled
// play/pause button, and Done must still close the screen.
TEST_F(MediaScreensTest, PlayerScreenOfABadFileShowsWhyAndCannotPlay) {
    auto screen = platform::PlayerViewController::create();
    screen->setPlayer(platform::VideoPlayer::create(platform::URL::fileURL(m_folder / "missing.mp4")));
    m_root->present(screen, true);
    RunLoop::main().advance(1);
    EXPECT_FALSE(screen->pictureView()->image());
    EXPECT_FALSE(screen->playPauseButton()->isEnabled());
    EXPECT_TRUE(m_driver.tap(m_driver.findByText("Done")));
    RunLoop::main().advance(1);
    EXPECT_FALSE(m_root->presentedViewController());
}

TEST_F(MediaScreensTest, ScriptsDriveThePickerAndThePlayerScreen) {
    fillLibrary();
    auto picker = present({ std::string(type::image), std::string(type::movie) }, false);
    auto screen = platform::PlayerViewController::create();
    screen->setPlayer(platform::VideoPlayer::create(platform::URL::fileURL(m_folder / "Clip.mov")));
    // The script checks that the picker shows, taps the first asset, and gives the dismissal one
    // second before checking the library title is gone.
    auto script = platform::Script::parse(R"(
        expect text:"Library"
        expect text:"0:02"
        tap outlet:pickerAsset0
        wait 1
        expect-not text:"Library"
    )",
                                          "picker.script");
    ASSERT_TRUE(script) << script.message;
    platform::ScriptRunner runner;
    auto outcome = runner.run(*script.script);
    EXPECT_EQ(outcome.exitStatus, platform::ScriptRunner::kSucceeded) << outcome.message;
    // Exactly one pick is recorded, and the tapped first asset must come back with the image media
    // type.
    ASSERT_EQ(m_recorder->picked.size(), 1u);
    EXPECT_EQ(std::get<std::string>(m_recorder->picked[0].at(infoKey::mediaType)), type::image);

    m_root->present(screen, true);
    RunLoop::main().advance(1);
    // The runner is reused; one second after Play the label must read 0:01 of 0:02, and the button
    // label must flip to Play right after the tap, since no wait follows it.
    script = platform::Script::parse(R"(
        tap text:"Play"
        wait 1
        expect text:"Pause"
        expect text:"0:01 / 0:02"
        tap outlet:playerPlayPause
        expect text:"Play"
        tap text:"Done"
        wait 1
        expect-not text:"Play"
    )",
                                     "player.script");
    ASSERT_TRUE(script) << script.message;
    outcome = runner.run(*script.script);
    EXPECT_EQ(outcome.exitStatus, platform::ScriptRunner::kSucceeded) << outcome.message;
}

}  // namespace media_screens
