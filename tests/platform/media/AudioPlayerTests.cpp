#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioPlayer.h"

namespace {

using platform::AudioPlayer;

// Writes a mono 16-bit WAV file holding a sine tone of `seconds` at `rate`.
std::string writeTone(const std::string& name, double seconds, int rate) {
    std::string path = (platform::AppContainer::tmp() / name).string();
    auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::int16_t> samples(frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
    }
    auto put32 = [](std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [](std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    put32(out, 36 + frames * 2);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate * 2));
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, frames * 2);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(frames) * 2);
    return path;
}

class AudioPlayerTest : public ::testing::Test {
protected:
    platform::RunLoop& loop = platform::RunLoop::main();
    std::string tone = writeTone("tone.wav", 0.5, 22050);
};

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
    effect = AudioPlayer::createWithContentsOfFile(tone);
    effect->play();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(effect->isPlaying());
}

TEST_F(AudioPlayerTest, MixerHearsOnlyLivePlayingVoices) {
    auto& mixer = platform::AudioMixer::shared();
    std::vector<float> out(std::size_t { 2 } * 2048, 0);
    auto loudness = [&] {
        std::fill(out.begin(), out.end(), 0.0f);
        mixer.mix(out.data(), 2048);
        float peak = 0;
        for (float s : out) {
            peak = std::max(peak, std::fabs(s));
        }
        return peak;
    };
    // Endless, so that the audio device's own thread cannot run the sound out before the test listens.
    auto player = AudioPlayer::createWithContentsOfFile(tone);
    player->setNumberOfLoops(-1);
    player->play();
    EXPECT_GT(loudness(), 0.1f);
    player->setVolume(0);
    EXPECT_EQ(loudness(), 0.0f);
    player->setVolume(1);
    player->stop();
    EXPECT_EQ(loudness(), 0.0f);
    player->play();
    player.reset();
    EXPECT_EQ(loudness(), 0.0f);
}

TEST_F(AudioPlayerTest, AHeadlessRunOpensNoDeviceSaysSoOnceAndKeepsTheTiming) {
    platform::OutputCapture capture;
    platform::AudioMixer::shared().playSilently();
    auto first = AudioPlayer::createWithContentsOfFile(tone);
    auto second = AudioPlayer::createWithContentsOfFile(tone);
    first->play();
    second->play();
    EXPECT_TRUE(first->isPlaying());
    loop.advance(0.6);
    loop.runUntilIdle();
    EXPECT_FALSE(first->isPlaying()) << "a silent sound still ends after its length";
    const std::string log = capture.logMessages();
    const auto line = log.find("Audio: running headless; sounds play silently.");
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_EQ(log.find("Audio:", line + 1), std::string::npos) << "said once: " << log;
}

}  // namespace
