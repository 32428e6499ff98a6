#include "platform/media/VideoTranscoder.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <string>

#include "platform/media/AudioBuffer.h"
#include "platform/media/AudioTrackDecoder.h"
#include "tests/platform/media/VideoTestSupport.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestVideo.h"

namespace {

using lumaro::testing::TempDirectory;
using lumaro::testing::TestVideo;
using platform::VideoTranscoder;

// Keeps the calling thread (and the threads it starts) on at most two of its processors while alive.
class TwoProcessors {
public:
    TwoProcessors() {
        sched_getaffinity(0, sizeof m_saved, &m_saved);
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &two);
                ++kept;
            }
        }
        sched_setaffinity(0, sizeof two, &two);
    }
    ~TwoProcessors() { sched_setaffinity(0, sizeof m_saved, &m_saved); }
    TwoProcessors(const TwoProcessors&) = delete;
    TwoProcessors& operator=(const TwoProcessors&) = delete;

private:
    cpu_set_t m_saved {};
};

// On two processors a video whose groups of pictures each start afresh (as a screen recording's do)
// is read and decoded by two threads, a group each in turn, each codec on one thread; with more
// processors, by one reading thread, the codecs on as many threads as they choose. Either way every
// picture comes out once, in order, at its time and in its colours, and the sound whole.
TEST(VideoTranscoder, PicturesAndSoundComeOutWholeAndInOrderOnTwoProcessorsAndOnAll) {
    TempDirectory folder;
    // Five groups of ten pictures (a key picture each second), with sound.
    TestVideo source { .width = 320, .height = 240, .frameRate = 10, .seconds = 5, .audio = true };
    ASSERT_TRUE(source.write(folder / "source.mp4"));
    auto sourceSound = platform::decodeAudioTrack(folder / "source.mp4");
    ASSERT_TRUE(sourceSound);

    for (bool two : { true, false }) {
        SCOPED_TRACE(two ? "two processors" : "every processor");
        VideoTranscoder::Request request;
        request.input = folder / "source.mp4";
        request.output = folder / (two ? "two.mp4" : "every.mp4");
        request.maxLongSide = 160;
        platform::MediaError error;
        {
            std::optional<TwoProcessors> pinned;
            if (two) {
                pinned.emplace();
            }
            ASSERT_TRUE(VideoTranscoder::transcode(request, nullptr, &error)) << error.message;
        }
        media_test::DecodedVideo video = media_test::decodeVideo(request.output);
        EXPECT_EQ(video.width, 160);
        EXPECT_EQ(video.height, 120);
        ASSERT_EQ(video.frames.size(), 50U);
        for (std::size_t n = 0; n < video.frames.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_NEAR(video.frames[n].seconds, static_cast<double>(n) / 10, 1e-3);
            auto left = video.rgb(n, 40, 60);
            EXPECT_TRUE(lumaro::testing::closeColors(
                platform::Color::rgba(left[0] / 255.0, left[1] / 255.0, left[2] / 255.0),
                TestVideo::frameColor(static_cast<int>(n)), 0.04));
        }
        auto sound = platform::decodeAudioTrack(request.output, &error);
        ASSERT_TRUE(sound) << error.message;
        EXPECT_NEAR(sound->duration(), sourceSound->duration(), 0.05);
    }
}

}  // namespace
