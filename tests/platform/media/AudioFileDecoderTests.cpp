// Decoding a sound block by block gives the same stereo samples at the mixer's rate as decoding it
// whole, whatever the blocks, for rates below, at and above the mixer's, mono and stereo.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/AudioBuffer.h"
#include "platform/media/AudioFileDecoder.h"
#include "tests/platform/media/ToneFile.h"

namespace {

using platform::AudioBuffer;
using platform::AudioFileDecoder;

// The whole sound resampled at once, linearly: output frame i at source position i * from / to,
// the last source frame repeated at the end, floor(frames * to / from) frames in all.
std::vector<float> referenceStereo(const std::vector<std::int16_t>& samples, int channels, int rate) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    auto at = [&](std::size_t frame, int c) {
        const int channel = channels > 1 ? c : 0;
        return static_cast<float>(
                   samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)]) /
               32768.0f;
    };
    const double ratio = static_cast<double>(rate) / AudioBuffer::kSampleRate;
    const auto outFrames = static_cast<std::size_t>(std::floor(static_cast<double>(frames) / ratio));
    std::vector<float> out;
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double source = static_cast<double>(i) * ratio;
        const auto index = static_cast<std::size_t>(source);
        const std::size_t next = std::min(index + 1, frames - 1);
        const auto t = static_cast<float>(source - static_cast<double>(index));
        for (int c = 0; c < 2; ++c) {
            out.push_back(at(index, c) * (1 - t) + at(next, c) * t);
        }
    }
    return out;
}

// Each test runs in a process of its own, and the test program does not link the library.
bool decodingLibraryLoaded() {
    void* handle = dlopen(LUMARO_SNDFILE_SONAME, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// The whole sound of `file` through a decoder, or nothing when it does not open.
std::vector<float> decodedWhole(const std::string& file) {
    std::vector<float> out;
    if (auto decoder = AudioFileDecoder::open(file)) {
        decoder->decodeToEnd(out);
    }
    return out;
}

TEST(AudioFileDecoder, TheFirstSoundLoadsTheDecodingLibrary) {
    ASSERT_FALSE(decodingLibraryLoaded());
    const auto samples = media_test::toneSamples(0.05, 44100);
    const auto file = media_test::writeWav("tone.wav", samples, 44100);
    EXPECT_EQ(decodedWhole(file), referenceStereo(samples, 1, 44100));
    EXPECT_TRUE(decodingLibraryLoaded());
}

// A launch starts loading the library ahead and opens its music on the main thread at once: the open
// waits for the load under way, or finds the library loaded, and decodes the same.
TEST(AudioFileDecoder, ASoundOpenedAsTheLibraryLoadsAheadDecodesTheSame) {
    ASSERT_FALSE(decodingLibraryLoaded());
    const auto samples = media_test::toneSamples(0.05, 22050);
    const auto file = media_test::writeWav("tone.wav", samples, 22050);
    AudioFileDecoder::prepareInBackground();
    EXPECT_EQ(decodedWhole(file), referenceStereo(samples, 1, 22050));
    std::string error;
    EXPECT_FALSE(AudioFileDecoder::open(file + ".absent", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(AudioFileDecoder, TheLibraryLoadsAheadWithoutASound) {
    ASSERT_FALSE(decodingLibraryLoaded());
    AudioFileDecoder::prepareInBackground();
    // Bounded: a load takes milliseconds.
    for (int i = 0; i < 10000 && !decodingLibraryLoaded(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(decodingLibraryLoaded());
}

// The process may end (a short script) while the library is still loading.
TEST(AudioFileDecoderDeathTest, AProcessEndingAsTheLibraryLoadsAheadEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int delayMs = 0; delayMs < 20; delayMs += 2) {
        EXPECT_EXIT(
            {
                AudioFileDecoder::prepareInBackground();
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "ending " << delayMs << " ms after the load started";
    }
}

TEST(AudioFileDecoder, BlocksOfAnySizeGiveTheSamplesOfTheWholeSound) {
    struct Case {
        int rate;
        int channels;
        std::size_t frames;
    };
    const Case cases[] = {
        { 22050, 1, 10007 }, { 44100, 2, 9001 }, { 48000, 2, 5003 }, { 96000, 1, 12001 }, { 32000, 2, 3 }
    };
    const std::size_t blocks[] = { 1, 333, 4096, std::numeric_limits<std::size_t>::max() };
    for (const Case& c : cases) {
        std::vector<std::int16_t> samples(c.frames * static_cast<std::size_t>(c.channels));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::int16_t>(9000 * std::sin(0.013 * static_cast<double>(i)) +
                                                   static_cast<double>((i % 7) * 300));
        }
        const auto file = media_test::writeWav("sound.wav", samples, c.rate, c.channels);
        const auto expected = referenceStereo(samples, c.channels, c.rate);
        for (std::size_t block : blocks) {
            SCOPED_TRACE(::testing::Message()
                         << c.rate << " Hz, " << c.channels << " channels, blocks of " << block);
            auto decoder = AudioFileDecoder::open(file);
            ASSERT_TRUE(decoder);
            EXPECT_EQ(decoder->estimatedSampleCount() / 2,
                      static_cast<std::size_t>(
                          std::ceil(static_cast<double>(c.frames) * AudioBuffer::kSampleRate / c.rate)));
            std::vector<float> out;
            while (decoder->decode(block, out)) {
            }
            decoder->finish(out);
            ASSERT_EQ(out.size(), expected.size());
            std::size_t differing = 0;
            for (std::size_t i = 0; i < out.size(); ++i) {
                differing += std::fabs(out[i] - expected[i]) > 1e-6f ? 1 : 0;
            }
            EXPECT_EQ(differing, 0U);
        }
        auto whole = AudioBuffer::decodeFile(file);
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->samples.size(), expected.size());
    }
}

}  // namespace
