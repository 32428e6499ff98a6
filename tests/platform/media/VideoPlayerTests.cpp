/*
 * Drives a VideoPlayer over a generated clip by advancing the main RunLoop's clock by hand, so
 * each check knows exactly how much time has passed. The picture at pixel (4, 4) is compared with
 * TestVideo's colour for the expected frame. The first test walks through play, pause, the end,
 * seeking and playing again. The second checks that unreadable inputs leave a failed player that
 * does not move and shows nothing.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/media/VideoPlayer.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestVideo.h"

namespace {

using lumaro::testing::TempDirectory;
using lumaro::testing::TestVideo;
using platform::PlayerStatus;
using platform::URL;
using platform::VideoPlayer;

// Moving the main RunLoop's clock here, rather than sleeping, ties each check to a known amount of
// playback time.
void advance(double seconds) {
    platform::RunLoop::main().advance(seconds);
}

// False when there is no current image, so a player that shows nothing never matches any frame.
bool showsFrame(const VideoPlayer& player, int frame) {
    return player.currentImage() && lumaro::testing::closeColors(player.currentImage()->pixelColor(4, 4),
                                                                 TestVideo::frameColor(frame));
}

TEST(VideoPlayer, PicturesComeAtTheirTimesOnTheClockAndPauseHoldsThem) {
    TempDirectory folder;
    ASSERT_TRUE(TestVideo { .audio = true }.write(folder / "clip.mp4"));
    auto player = VideoPlayer::create(URL::fileURL(folder / "clip.mp4"));
    ASSERT_EQ(player->status(), PlayerStatus::readyToPlay);
    EXPECT_TRUE(player->hasAudio());
    EXPECT_NEAR(player->duration().seconds(), 2.0, 0.05);
    EXPECT_TRUE(showsFrame(*player, 0));  // the first picture before playing
    int frames = 0;
    int ends = 0;
    player->setFrameObserver([&] { ++frames; });
    player->setEndObserver([&] { ++ends; });

    player->play();
    EXPECT_EQ(player->rate(), 1.0f);
    advance(0.55);
    EXPECT_TRUE(showsFrame(*player, 5));
    EXPECT_NEAR(player->currentTime().seconds(), 0.55, 0.01);
    // 0.55 seconds of play at ten frames a second passes frames 1 to 5, so the observer is
    // expected five times; frame 0 was already showing before play.
    EXPECT_EQ(frames, 5);

    player->pause();
    advance(3);
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_NEAR(player->currentTime().seconds(), 0.55, 0.01);
    EXPECT_TRUE(showsFrame(*player, 5));

    player->play();
    advance(0.5);
    EXPECT_TRUE(showsFrame(*player, 10));
    // Five more seconds run well past the two-second end: playback is expected to stop on the last
    // frame, 19, with the end observer called once and the rate back at 0.
    advance(5);
    EXPECT_TRUE(showsFrame(*player, 19));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_NEAR(player->currentTime().seconds(), player->duration().seconds(), 0.01);

    // Seeking shows the picture there at once; playing at the end starts again.
    player->seek(platform::MediaTime::fromSeconds(1.25));
    EXPECT_TRUE(showsFrame(*player, 12));
    // Seeking to 5 seconds lands past the end; playing from there is expected to start again at
    // frame 0.
    player->seek(platform::MediaTime::fromSeconds(5));
    player->play();
    advance(0.05);
    EXPECT_TRUE(showsFrame(*player, 0));
    player->pause();
}

TEST(VideoPlayer, BadFilesLeaveThePlayerFailedWithAnError) {
    TempDirectory folder;
    std::ofstream(folder / "text.mp4") << "no video";
    for (const URL& url : { URL::fileURL(folder / "missing.mp4"), URL::fileURL(folder / "text.mp4"),
                            *URL::parse("https://example.com/clip.mp4") }) {
        SCOPED_TRACE(url.absoluteString());
        auto player = VideoPlayer::create(url);
        EXPECT_EQ(player->status(), PlayerStatus::failed);
        ASSERT_TRUE(player->error());
        EXPECT_FALSE(player->error()->message.empty());
        player->play();
        // On a failed player, play is expected to leave the rate at 0 and, after a second, still
        // no picture.
        EXPECT_EQ(player->rate(), 0.0f);
        advance(1);
        EXPECT_FALSE(player->currentImage());
    }
}

}  // namespace
