// The launch's music and settings, toggleMusic, and the life-cycle handlers with the music and the
// win sound.
#include "GameTestSupport.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/media/AudioMixer.h"
#include "platform/media/AudioPlayer.h"

namespace lumaro::testing {
namespace {

using Launch = GameTest;

// True only when an effect player exists, is playing, and its file is win.mp3, so a flip or flop
// sound playing counts as false.
bool winSoundPlays() {
    auto effect = GameViewController::effectPlayer();
    return effect && effect->isPlaying() && std::filesystem::path(effect->path()).filename() == "win.mp3";
}

// A loop count of -1 repeats the tune without end, which the hour of settling then checks.
TEST_F(Launch, TurnsEverySettingOnAndLoopsTheMusicForEver) {
    EXPECT_TRUE(AppDelegate::getMusic());
    EXPECT_TRUE(AppDelegate::getSound());
    EXPECT_TRUE(AppDelegate::getHardMusic());
    EXPECT_TRUE(AppDelegate::getHardSound());
    auto player = AppDelegate::getPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(std::filesystem::path(player->path()).filename(), "sound.mp3");
    EXPECT_EQ(player->numberOfLoops(), -1);
    settle(3600);  // far longer than the tune
    EXPECT_TRUE(player->isPlaying());
}

// The tune is heard from the launch on, and once it is whole it starts again at its end, round after
// round.
TEST_F(Launch, TheMusicIsHeardAtOnceAndLoopsRoundAfterRound) {
    auto& mixer = platform::AudioMixer::shared();
    // The buffer holds two floats per frame for kSampleRate frames, so each call mixes one more
    // second and returns its largest absolute sample.
    auto peakOfNextSecond = [&mixer] {
        std::vector<float> out(std::size_t { platform::AudioBuffer::kSampleRate } * 2, 0);
        mixer.mix(out.data(), platform::AudioBuffer::kSampleRate);
        float peak = 0;
        for (float s : out) {
            peak = std::max(peak, std::fabs(s));
        }
        return peak;
    };
    EXPECT_GT(peakOfNextSecond(), 0.01f) << "the first second is heard at once";
    // The duration is read only once the global queue is idle.
    ASSERT_TRUE(platform::DispatchQueue::waitUntilGlobalQueueIsIdle(10));
    const double tune = AppDelegate::getPlayer()->duration();
    ASSERT_GT(tune, 5.0);
    int silentSeconds = 0;
    // With a 40-second tune this checks seconds 1 to 99, past two loop points; one quiet second
    // anywhere fails the test.
    for (int second = 1; second < static_cast<int>(2.5 * tune); ++second) {
        silentSeconds += peakOfNextSecond() < 0.01f ? 1 : 0;
    }
    EXPECT_EQ(silentSeconds, 0);
}

TEST_F(Launch, ToggleMusicTwiceLeavesTheSettingAndThePlayerAsTheyWere) {
    // Each starting value is set first, then two toggles must flip and restore both the setting
    // and whether the player plays.
    for (bool music : { true, false }) {
        if (AppDelegate::getMusic() != music) {
            AppDelegate::toggleMusic();
        }
        AppDelegate::toggleMusic();
        EXPECT_EQ(AppDelegate::getMusic(), !music);
        EXPECT_EQ(AppDelegate::getPlayer()->isPlaying(), !music);
        AppDelegate::toggleMusic();
        EXPECT_EQ(AppDelegate::getMusic(), music);
        EXPECT_EQ(AppDelegate::getPlayer()->isPlaying(), music);
    }
}

TEST_F(Launch, TheBackgroundSilencesEverythingAndComingBackPlaysOnlyWhatTheSettingsSay) {
    struct Case {
        bool music;
        bool winSoundUp;  // the game was won and its alert waits, the win sound looping
    };
    auto& application = platform::Application::shared();
    // The delegate gets the background and foreground calls only while it is set here, and it is
    // cleared at the end.
    application.setDelegate(delegate);
    for (const Case& c : { Case { true, false }, Case { false, false }, Case { true, true } }) {
        SCOPED_TRACE(::testing::Message() << "music " << c.music << " win sound " << c.winSoundUp);
        if (AppDelegate::getMusic() != c.music) {
            AppDelegate::toggleMusic();
        }
        std::shared_ptr<GameViewController> board;
        // In this case all eight pairs are found, so the win alert is up and the win sound loops
        // before the background.
        if (c.winSoundUp) {
            orderedDeal();
            board = pushBoard();
            findPairs(*board, 0, 8);
            ASSERT_TRUE(winSoundPlays());
        }
        application.enterBackground();
        settle();
        EXPECT_FALSE(AppDelegate::getPlayer()->isPlaying());
        EXPECT_FALSE(winSoundPlays());
        // Five more seconds in the background must still leave the win sound off.
        settle(5);
        EXPECT_FALSE(winSoundPlays()) << "the loop does not come back by itself";

        application.enterForeground();
        settle();
        EXPECT_EQ(AppDelegate::getPlayer()->isPlaying(), c.music);
        EXPECT_FALSE(winSoundPlays());
        // Cancelling the alert after coming back must start no win sound and leave the music as
        // the setting says.
        if (board) {
            ASSERT_TRUE(shownAlert());
            shownAlert()->tapAction(1);  // Cancel
            settle(1);
            EXPECT_EQ(AppDelegate::getPlayer()->isPlaying(), c.music);
            EXPECT_FALSE(winSoundPlays());
        }
    }
    application.setDelegate(nullptr);
}

}  // namespace
}  // namespace lumaro::testing
