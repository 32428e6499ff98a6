/*
 * Writes small generated clips to a temporary folder and checks, through URLAsset and
 * AssetImageGenerator, that a requested time yields the picture encoded there, with its pixel
 * size, colours and actual time. It also checks that unreadable inputs yield no image but an error
 * code and a message. Each test builds its own TempDirectory, so files from one test never reach
 * another. TestVideo writes each clip and gives each frame's colour, which the checks compare
 * through closeColors.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/URLAsset.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestVideo.h"

namespace {

using lumaro::testing::TempDirectory;
using lumaro::testing::TestVideo;
using platform::AssetImageGenerator;
using platform::MediaError;
using platform::MediaTime;
using platform::URL;
using platform::URLAsset;

// Builds a fresh asset and generator on each call, so each case reads the file from scratch with
// default generator settings; actual and error are passed straight through, and the cases below
// pass nullptr for actual when only the picture matters.
std::shared_ptr<platform::Image> frameAt(const std::filesystem::path& file,
                                         MediaTime time,
                                         MediaTime* actual,
                                         MediaError* error) {
    auto generator = AssetImageGenerator::create(URLAsset::create(URL::fileURL(file)));
    return generator->copyImageAtTime(time, actual, error);
}

TEST(VideoFrames, TheFrameAtOneSecondIsTheFrameEncodedThere) {
    TempDirectory folder;
    // Both containers go through the same checks, and SCOPED_TRACE names the container in any
    // failure.
    for (const char* container : { "mp4", "mov" }) {
        SCOPED_TRACE(container);
        TestVideo video;
        video.container = container;
        auto file = folder / (std::string("clip.") + container);
        ASSERT_TRUE(video.write(file));

        auto asset = URLAsset::create(URL::fileURL(file));
        EXPECT_TRUE(asset->hasVideoTrack());
        // The 0.11 tolerance lets the reported duration differ from the two seconds written by a
        // little more than one frame at the ten pictures a second that the frame numbers below
        // imply.
        EXPECT_NEAR(asset->duration().seconds(), 2.0, 0.11);
        EXPECT_EQ(asset->naturalSize(), (platform::Size { 64, 48 }));

        // Default settings: the picture at the video's own pixel size, no transform.
        auto generator = AssetImageGenerator::create(asset);
        EXPECT_FALSE(generator->appliesPreferredTrackTransform());
        EXPECT_EQ(generator->maximumSize(), (platform::Size {}));
        MediaTime actual;
        MediaError error;
        // One second at ten pictures a second is frame 10, which the pixel checks expect; actual
        // must come back at exactly 1.0, so the picture found starts there.
        auto image = generator->copyImageAtTime(MediaTime::make(1, 1), &actual, &error);
        ASSERT_TRUE(image) << error.message;
        EXPECT_EQ(image->pixelWidth(), 64);
        EXPECT_EQ(image->pixelHeight(), 48);
        EXPECT_DOUBLE_EQ(actual.seconds(), 1.0);
        for (auto [x, y] : { std::pair { 4, 4 }, std::pair { 20, 40 } }) {
            EXPECT_TRUE(lumaro::testing::closeColors(image->pixelColor(x, y), TestVideo::frameColor(10)))
                << "pixel " << x << "," << y;
        }
        // A point near the right edge is expected to be white rather than the frame's colour, so
        // an image filled entirely with the right colour would still fail.
        EXPECT_TRUE(lumaro::testing::closeColors(image->pixelColor(60, 10), platform::Color::rgba(1, 1, 1)));
    }
}

TEST(VideoFrames, TimesBetweenAndBeyondFramesFindTheFrameShownThen) {
    TempDirectory folder;
    ASSERT_TRUE(TestVideo {}.write(folder / "clip.mp4"));
    struct Case {
        double seconds;
        int frame;
    };
    // Each time maps to the frame shown then: 0.05 falls inside frame 0 (0 to 0.1), 1.55 inside
    // frame 15 and 1.99 inside the last frame, 19. At 30 seconds, far past the two-second end, the
    // generator is expected to give frame 19 instead of failing.
    for (const Case& c :
         { Case { 0, 0 }, Case { 0.05, 0 }, Case { 1.55, 15 }, Case { 1.99, 19 }, Case { 30, 19 } }) {
        SCOPED_TRACE(c.seconds);
        MediaError error;
        auto image = frameAt(folder / "clip.mp4", MediaTime::fromSeconds(c.seconds), nullptr, &error);
        ASSERT_TRUE(image) << error.message;
        EXPECT_TRUE(lumaro::testing::closeColors(image->pixelColor(4, 4), TestVideo::frameColor(c.frame)));
    }
}

TEST(VideoFrames, BadFilesGiveAnErrorAndNoImage) {
    TempDirectory folder;
    // Every bad file comes from one good three-second clip: a third of its bytes, plain text, an
    // empty file, and a copy with every seventh byte from offset 64 on changed.
    ASSERT_TRUE(TestVideo { .seconds = 3 }.write(folder / "whole.mp4"));
    std::ifstream whole(folder / "whole.mp4", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(folder / "truncated.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    std::ofstream(folder / "text.mp4") << "not a video at all";
    std::ofstream(folder / "empty.mov");
    std::string garbage = bytes;
    for (std::size_t i = 64; i < garbage.size(); i += 7) {
        garbage[i] = static_cast<char>(garbage[i] ^ 0x5a);
    }
    std::ofstream(folder / "scrambled.mp4", std::ios::binary) << garbage;

    struct Case {
        const char* file;
        MediaError::Code code;
    };
    for (const Case& c : { Case { "missing.mp4", MediaError::Code::FileNotFound },
                           Case { "text.mp4", MediaError::Code::Unreadable },
                           Case { "empty.mov", MediaError::Code::Unreadable },
                           Case { "truncated.mp4", MediaError::Code::Unreadable } }) {
        SCOPED_TRACE(c.file);
        MediaError error;
        EXPECT_FALSE(frameAt(folder / c.file, MediaTime::make(1, 1), nullptr, &error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_FALSE(error.message.empty());
        // The asset itself is expected to report no video track for each bad file, not only the
        // generator to fail.
        EXPECT_FALSE(URLAsset::create(URL::fileURL(folder / c.file))->hasVideoTrack());
    }
    // Damage inside the pictures: an image or an error, but an answer.
    MediaError error;
    auto image = frameAt(folder / "scrambled.mp4", MediaTime::make(1, 1), nullptr, &error);
    // Either outcome passes; what matters is that the call returns with an image or with a
    // non-empty message.
    EXPECT_TRUE(image || !error.message.empty());
    // A URL that names no file.
    auto web = AssetImageGenerator::create(URLAsset::create(*URL::parse("https://example.com/a.mp4")));
    EXPECT_FALSE(web->copyImageAtTime(MediaTime::make(1, 1), nullptr, &error));
    // A network URL is expected to give Unreadable, not FileNotFound, because it names no local
    // file.
    EXPECT_EQ(error.code, MediaError::Code::Unreadable);
}

}  // namespace
