/*
 * Checks the audio player against a shared mixer. Files are decoded to stereo at the mixer's rate.
 * Play, stop and the end of a sound follow the main run loop's clock. What a voice contributes is
 * read straight from the mixer by calling mix(). Long files are decoded on the global dispatch
 * queue, so some tests hold that queue with GlobalQueueHold to see what creating and playing do
 * before the decode runs, then wait for the queue to go idle. Tests that compare samples call
 * playSilently first, so their own mix() calls are what move the mixer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <latch>
#include <mutex>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioPlayer.h"
#include "tests/platform/media/ToneFile.h"

namespace {

using platform::AudioPlayer;

using media_test::writeTone;

// Keeps every worker of the global queue busy until released (or destroyed), so that work queued
// meanwhile waits: more blocking tasks than the queue ever runs at once (64), the rest queued first.
class GlobalQueueHold {
public:
    // Each task holds its own copy of the shared_future, so all of them wake on the single
    // set_value in release().
    GlobalQueueHold() {
        const std::shared_future<void> released = m_release.get_future().share();
        for (int i = 0; i < 80; ++i) {
            platform::DispatchQueue::global()->async([released] { released.wait(); });
        }
    }
    // The flag stops a second set_value, which std::promise rejects with an exception, since both
    // release() and the destructor call this.
    void release() {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }
    // Releasing on destruction keeps a failed ASSERT from leaving the workers blocked for later
    // tests.
    ~GlobalQueueHold() { release(); }
    GlobalQueueHold(const GlobalQueueHold&) = delete;
    GlobalQueueHold& operator=(const GlobalQueueHold&) = delete;

private:
    std::promise<void> m_release;
    bool m_released { false };
};

class AudioPlayerTest : public ::testing::Test {
protected:
    platform::RunLoop& loop = platform::RunLoop::main();
    // Half a second at 22050 Hz, written for each test. It is short enough to be treated as an
    // effect in the tests below.
    std::string tone = writeTone("tone.wav", 0.5, 22050);

    // The loudest sample of the next `frames` frames the mixer gives.
    static float peakOfNextFrames(std::size_t frames) {
        // The mixer writes interleaved stereo, two floats per frame, hence frames * 2.
        std::vector<float> out(frames * 2, 0);
        platform::AudioMixer::shared().mix(out.data(), frames);
        float peak = 0;
        for (float s : out) {
            peak = std::max(peak, std::fabs(s));
        }
        return peak;
    }
};

// A missing file gives null without an error string being asked for; an undecodable one gives null
// and fills the error.
TEST_F(AudioPlayerTest, MissingOrUndecodableFileGivesNoPlayer) {
    EXPECT_EQ(AudioPlayer::createWithContentsOfFile((platform::AppContainer::tmp() / "absent.mp3").string()),
              nullptr);
    std::string garbage = (platform::AppContainer::tmp() / "garbage.caf").string();
    std::ofstream(garbage) << "this is not a sound";
    std::string error;
    EXPECT_EQ(AudioPlayer::createWithContentsOfFile(garbage, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(AudioPlayerTest, DecodesAtTheMixerRateKeepingTheDuration) {
    auto player = AudioPlayer::createWithContentsOfFile(tone);
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->duration(), 0.5, 0.001);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(AudioPlayerTest, PlaysForItsLengthTimesTheLoops) {
    struct Case {
        int loops;
        double stillPlayingAt;
        double stoppedAt;
    };
    // Loops 0 plays once (0.5 s), 2 plays three times (1.5 s), and -1 repeats without end. The
    // checks fall 10 ms either side of each end; the endless case has no stop time.
    for (const Case& c : { Case { 0, 0.49, 0.51 }, Case { 2, 1.49, 1.51 }, Case { -1, 1000.0, -1 } }) {
        auto player = AudioPlayer::createWithContentsOfFile(tone);
        ASSERT_NE(player, nullptr);
        player->setNumberOfLoops(c.loops);
        ASSERT_TRUE(player->prepareToPlay());
        ASSERT_TRUE(player->play());
        double start = loop.now();
        loop.advance(c.stillPlayingAt);
        EXPECT_TRUE(player->isPlaying()) << "loops " << c.loops;
        if (c.stoppedAt > 0) {
            // Only what remains until stoppedAt is advanced, measured from start, because the
            // clock already moved by stillPlayingAt.
            loop.advance(c.stoppedAt - (loop.now() - start));
            EXPECT_FALSE(player->isPlaying()) << "loops " << c.loops;
        }
        player->stop();
    }
}

TEST_F(AudioPlayerTest, StopKeepsThePositionAndPlayResumes) {
    auto player = AudioPlayer::createWithContentsOfFile(tone);
    player->play();
    loop.advance(0.2);
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    // Stopped at 0.2 s, the position stays 0.2 s through the 5 s pause, so the next play ends
    // after the remaining 0.3 s, between 0.29 s and 0.31 s later.
    EXPECT_NEAR(player->currentTime(), 0.2, 1e-9);
    loop.advance(5);
    player->play();
    loop.advance(0.29);
    EXPECT_TRUE(player->isPlaying());
    loop.advance(0.02);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(AudioPlayerTest, ANewPlayerEndsNoOtherPlayer) {
    auto music = AudioPlayer::createWithContentsOfFile(tone);
    music->setNumberOfLoops(-1);
    music->play();
    auto effect = AudioPlayer::createWithContentsOfFile(tone);
    effect->play();
    // Replacing `effect` drops the first effect player; the endless music must keep playing
    // alongside the second effect.
    effect = AudioPlayer::createWithContentsOfFile(tone);
    effect->play();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(effect->isPlaying());
}

TEST_F(AudioPlayerTest, MixerHearsOnlyLivePlayingVoices) {
    auto loudness = [] { return peakOfNextFrames(2048); };
    // Endless, so that the audio device's own thread cannot run the sound out before the test listens.
    auto player = AudioPlayer::createWithContentsOfFile(tone);
    player->setNumberOfLoops(-1);
    player->play();
    EXPECT_GT(loudness(), 0.1f);
    player->setVolume(0);
    // Volume 0 gives exact silence, as do a stopped player and a playing player that has been
    // destroyed.
    EXPECT_EQ(loudness(), 0.0f);
    player->setVolume(1);
    player->stop();
    EXPECT_EQ(loudness(), 0.0f);
    player->play();
    player.reset();
    EXPECT_EQ(loudness(), 0.0f);
}

TEST_F(AudioPlayerTest, MusicIsDecodedOffTheCallerAndPlaysTheFileInOrderFromItsStartAndLoops) {
    platform::AudioMixer::shared().playSilently();  // this test alone moves the mixer
    // Longer than an effect: decoded on the global queue, which is held so that creating and playing
    // are seen to come first.
    const auto file = writeTone("music.wav", 2.5, 22050);
    // Decoded whole here as the reference that the mixer's output is compared with, sample for
    // sample.
    const auto decoded = platform::AudioBuffer::decodeFile(file);
    ASSERT_NE(decoded, nullptr);
    const std::size_t frames = decoded->frameCount();
    GlobalQueueHold hold;
    auto player = AudioPlayer::createWithContentsOfFile(file);
    ASSERT_NE(player, nullptr);
    player->setNumberOfLoops(-1);
    player->play();
    EXPECT_TRUE(player->isPlaying());
    // Played before its decode has run, the player already reports playing but adds only silence.
    EXPECT_EQ(peakOfNextFrames(2048), 0.0f) << "nothing decoded yet: the voice waits at its start";
    hold.release();
    // Waits up to 10 s for the decode that the hold kept back.
    ASSERT_TRUE(platform::DispatchQueue::waitUntilGlobalQueueIsIdle(10));
    EXPECT_NEAR(player->duration(), 2.5, 0.001);
    // Two rounds and a bit: every sample of the file in order, then again from the start.
    std::vector<float> out((2 * frames + 1000) * 2, 0);
    platform::AudioMixer::shared().mix(out.data(), out.size() / 2);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        differing += out[i] != decoded->samples[i % decoded->samples.size()] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0U);
}

TEST_F(AudioPlayerTest, TheLengthAskedBeforeTheDecodeRunsIsDecodedOnTheCallerWithTheSameSamples) {
    platform::AudioMixer::shared().playSilently();
    const auto file = writeTone("music.wav", 2.5, 22050);
    const auto decoded = platform::AudioBuffer::decodeFile(file);
    ASSERT_NE(decoded, nullptr);
    const std::size_t frames = decoded->frameCount();
    // Every sample of the file in order from the voice's cursor, two rounds and a bit.
    auto differingFromTheFile = [&] {
        std::vector<float> out((2 * frames + 1000) * 2, 0);
        platform::AudioMixer::shared().mix(out.data(), out.size() / 2);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            differing += out[i] != decoded->samples[i % decoded->samples.size()] ? 1 : 0;
        }
        return differing;
    };
    GlobalQueueHold hold;
    auto player = AudioPlayer::createWithContentsOfFile(file);
    ASSERT_NE(player, nullptr);
    player->setNumberOfLoops(-1);
    player->play();
    // The global queue cannot run the decoding: the caller does it rather than wait.
    EXPECT_NEAR(player->duration(), 2.5, 0.001);
    EXPECT_EQ(differingFromTheFile(), 0U);
    hold.release();
    ASSERT_TRUE(platform::DispatchQueue::waitUntilGlobalQueueIsIdle(10));
    EXPECT_NEAR(player->duration(), 2.5, 0.001) << "the queue's turn, come late, changes nothing";
    // Rewinding starts the comparison again at the file's first sample. It shows that the queue's
    // late decode left the voice's samples as they were.
    player->setCurrentTime(0);
    EXPECT_EQ(differingFromTheFile(), 0U);
}

TEST_F(AudioPlayerTest, DecodingMusicLeavesTheGlobalQueuesThreadsAtTheirOwnPriority) {
    // getpriority given a thread id reads that thread's nice value on Linux, so own is the test
    // thread's value.
    const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    for (int i = 0; i < 4; ++i) {
        // Four music files go through the global queue first, so its workers have all run decodes
        // before their priorities are read.
        ASSERT_NE(AudioPlayer::createWithContentsOfFile(writeTone("music.wav", 2.5, 22050)), nullptr);
    }
    ASSERT_TRUE(platform::DispatchQueue::waitUntilGlobalQueueIsIdle(10));
    // As many threads of the queue at once as there are tasks, each telling its priority.
    constexpr int kThreads = 16;
    // Each task waits at the latch until all 16 have arrived, so the 16 run on distinct threads at
    // the same time and every thread's value is read.
    std::latch together(kThreads);
    std::mutex mutex;
    std::vector<int> priorities;
    for (int i = 0; i < kThreads; ++i) {
        platform::DispatchQueue::global()->async([&] {
            {
                std::lock_guard lock(mutex);
                priorities.push_back(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
            }
            together.arrive_and_wait();
        });
    }
    ASSERT_TRUE(platform::DispatchQueue::waitUntilGlobalQueueIsIdle(10));
    // Every reading must equal the test thread's own value.
    EXPECT_EQ(priorities, std::vector<int>(kThreads, own));
}

TEST_F(AudioPlayerTest, AnEffectIsWholeAndSoundsWhenCreatedWithoutTheGlobalQueue) {
    platform::AudioMixer::shared().playSilently();
    GlobalQueueHold hold;
    auto player = AudioPlayer::createWithContentsOfFile(tone);
    ASSERT_NE(player, nullptr);
    // Even with the queue held, the short file is decoded at creation: the length is known, and
    // the first mix is loud.
    EXPECT_NEAR(player->duration(), 0.5, 0.001);
    player->setNumberOfLoops(-1);
    player->play();
    EXPECT_GT(peakOfNextFrames(2048), 0.1f);
}

TEST(AudioMixer, AVoiceAtTheEndOfItsStartWaitsThereInSilenceForTheRest) {
    auto& mixer = platform::AudioMixer::shared();
    mixer.playSilently();
    // Builds a stereo buffer of `frames` frames, all set to `value`.
    auto buffer = [](std::size_t frames, float value) {
        auto b = std::make_shared<platform::AudioBuffer>();
        b->samples.assign(frames * 2, value);
        return b;
    };
    auto voice = std::make_shared<platform::AudioVoice>();
    voice->buffer = buffer(100, 0.5f);
    // awaitingRest marks the buffer as only the start of the sound. At its end the voice stays
    // active and silent instead of ending.
    voice->awaitingRest = true;
    voice->active = true;
    mixer.start(voice);
    std::vector<float> out(600, 0);
    // 300 frames are 600 floats. The 100 frames of 0.5 fill floats 0 to 199, the rest stay 0, and
    // the cursor stops at frame 100.
    mixer.mix(out.data(), 300);
    EXPECT_EQ(out[199], 0.5f);
    EXPECT_EQ(out[200], 0.0f);
    EXPECT_TRUE(voice->active);
    EXPECT_EQ(voice->cursorFrame, 100U);

    auto whole = buffer(200, 0.25f);
    // The whole sound: its first 100 frames (200 floats) are 0.5 like the start, and its last 100
    // frames are 0.25.
    std::fill_n(whole->samples.begin(), 200, 0.5f);
    {
        // The buffer and flag change under the mixer's own lock, which a mix running on another
        // thread also takes.
        std::lock_guard lock(mixer.mutex());
        voice->buffer = whole;
        voice->awaitingRest = false;
    }
    std::fill(out.begin(), out.end(), 0.0f);
    // 150 frames from cursor 100: frames 100 to 199 of 0.25 fill floats 0 to 199. The voice then
    // reaches the end, goes inactive and leaves zeros.
    mixer.mix(out.data(), 150);
    EXPECT_EQ(out[0], 0.25f) << "it goes on where it stood";
    EXPECT_EQ(out[199], 0.25f);
    EXPECT_EQ(out[200], 0.0f);
    EXPECT_FALSE(voice->active) << "then ends as a sound played once";
}

TEST_F(AudioPlayerTest, AHeadlessRunOpensNoDeviceSaysSoOnceAndKeepsTheTiming) {
    platform::OutputCapture capture;
    platform::AudioMixer::shared().playSilently();
    auto first = AudioPlayer::createWithContentsOfFile(tone);
    auto second = AudioPlayer::createWithContentsOfFile(tone);
    first->play();
    second->play();
    EXPECT_TRUE(first->isPlaying());
    // 0.6 s passes the end of the 0.5 s tone; runUntilIdle then runs whatever the end of the sound
    // queued.
    loop.advance(0.6);
    loop.runUntilIdle();
    EXPECT_FALSE(first->isPlaying()) << "a silent sound still ends after its length";
    const std::string log = capture.logMessages();
    const auto line = log.find("Audio: running headless; sounds play silently.");
    ASSERT_NE(line, std::string::npos) << log;
    // No second "Audio:" line follows the first, though two players were created and played.
    EXPECT_EQ(log.find("Audio:", line + 1), std::string::npos) << "said once: " << log;
}

}  // namespace
