/*
 * Tests AssetExportSession end to end: it checks which presets and file types it accepts, the
 * container and codecs it writes, the size and timing of the pictures, playback through the
 * platform decoders, and how it fails or is cancelled. Each test builds a source clip with
 * TestVideo in a TempDirectory, creates a session for a preset, sets the output file type and URL,
 * and then calls exportAndWait. That helper turns the main run loop until the completion handler
 * fires and then returns the session's final status. Results are checked with the probe and decode
 * helpers from VideoTestSupport.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>

#include "platform/foundation/RunLoop.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AudioBuffer.h"
#include "platform/media/AudioTrackDecoder.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/media/URLAsset.h"
#include "platform/media/VideoDecoder.h"
#include "tests/platform/media/VideoTestSupport.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestVideo.h"

namespace {

using lumaro::testing::TempDirectory;
using lumaro::testing::TestVideo;
using platform::AssetExportSession;
using platform::ExportSessionStatus;
using platform::URL;
using platform::URLAsset;
namespace type = platform::typeIdentifier;

// Exports and waits (in real time, bounded) for the completion, which must not run on the main thread.
ExportSessionStatus exportAndWait(const std::shared_ptr<AssetExportSession>& session,
                                  bool* completedOffMain = nullptr) {
    // These are atomics because the completion handler writes them on another thread while the
    // main thread polls them.
    std::atomic<bool> done { false };
    std::atomic<bool> offMain { false };
    session->exportAsynchronously([&] {
        offMain = !platform::RunLoop::main().isCurrentThreadMain();
        done = true;
    });
    // EXPECT rather than ASSERT, so on a 60 s timeout the helper still records the thread flag and
    // returns whatever status the session then holds.
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return done.load(); }, std::chrono::seconds(60)));
    if (completedOffMain) {
        *completedOffMain = offMain;
    }
    return session->status();
}

TEST(ExportSession, MediumPresetMakesH264InTheContainerTheFileTypeNames) {
    TempDirectory folder;
    TestVideo source;
    source.width = 1280;
    source.height = 720;
    source.seconds = 1;
    source.audio = true;
    source.quantiser = 20;
    ASSERT_TRUE(source.write(folder / "source.mov"));

    struct Case {
        std::string_view fileType;
        const char* name;
        const char* format;
    };
    // Both cases expect the same probe format string, because the probe names the whole MOV/MP4
    // family. The real container difference is checked after the loop through the file's brand.
    for (const Case& c : { Case { type::mpeg4Movie, "out.mp4", "mov,mp4,m4a,3gp,3g2,mj2" },
                           Case { type::quickTimeMovie, "out.MOV", "mov,mp4,m4a,3gp,3g2,mj2" } }) {
        SCOPED_TRACE(c.name);
        auto session = AssetExportSession::create(URLAsset::create(URL::fileURL(folder / "source.mov")),
                                                  AssetExportSession::presetMediumQuality);
        ASSERT_TRUE(session);
        // A fresh session reports unknown until it is exported.
        EXPECT_EQ(session->status(), ExportSessionStatus::unknown);
        session->setOutputFileType(c.fileType);
        session->setOutputURL(URL::fileURL(folder / c.name));
        bool offMain = false;
        EXPECT_EQ(exportAndWait(session, &offMain), ExportSessionStatus::completed);
        EXPECT_TRUE(offMain);
        EXPECT_FALSE(session->error());
        lumaro::testing::VideoProbe found = lumaro::testing::probeVideo(folder / c.name);
        EXPECT_EQ(found.format, c.format);
        EXPECT_EQ(found.videoCodec, "h264");
        EXPECT_EQ(found.audioCodec, "aac");
        // Medium fits the longer side in 960 pixels, keeping the aspect.
        EXPECT_EQ(found.width, 960);
        // Worked example: 1280 becomes 960, a factor of 0.75, so 720 × 0.75 = 540.
        EXPECT_EQ(found.height, 540);
        EXPECT_NEAR(found.duration, 1.0, 0.15);
    }
    // The container really differs: QuickTime's brand is "qt  ".
    std::ifstream mov(folder / "out.MOV", std::ios::binary);
    // An MP4/QuickTime file opens with its ftyp box. Bytes 0–3 are the box size, bytes 4–7 are
    // "ftyp" and bytes 8–11 are the major brand, so substr(4, 8) covers the type and the brand.
    std::string head(12, '\0');
    mov.read(head.data(), 12);
    EXPECT_EQ(head.substr(4, 8), std::string("ftypqt  "));
}

// Every picture of the source comes out once, in order, at its time and in its colours: made smaller
// (medium), and kept at its size, where a 4:2:0 source goes to the encoder without being converted.
TEST(ExportSession, ExportedPicturesAreTheSourceFramesAtTheirTimes) {
    TempDirectory folder;
    struct Case {
        const char* name;
        std::string_view preset;
        TestVideo source;
        int width;
        int height;
    };
    for (const Case& c :
         { Case { "medium", AssetExportSession::presetMediumQuality,
                  TestVideo { .width = 1280, .height = 720 }, 960, 540 },
           Case { "highest", AssetExportSession::presetHighestQuality,
                  TestVideo { .width = 320, .height = 240, .halfChroma = true }, 320, 240 } }) {
        SCOPED_TRACE(c.name);
        auto source = folder / (std::string(c.name) + "-source.mp4");
        auto output = folder / (std::string(c.name) + "-export.mp4");
        ASSERT_TRUE(c.source.write(source));
        auto session = AssetExportSession::create(URLAsset::create(URL::fileURL(source)), c.preset);
        session->setOutputFileType(type::mpeg4Movie);
        session->setOutputURL(URL::fileURL(output));
        ASSERT_EQ(exportAndWait(session), ExportSessionStatus::completed);

        media_test::DecodedVideo video = media_test::decodeVideo(output);
        EXPECT_EQ(video.width, c.width);
        EXPECT_EQ(video.height, c.height);
        // The test expects 20 pictures spaced a tenth of a second apart, so frame 5 must sit at
        // 0.5 s within 1 ms.
        ASSERT_EQ(video.frames.size(), 20U);
        for (std::size_t n = 0; n < video.frames.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_NEAR(video.frames[n].seconds, static_cast<double>(n) / 10, 1e-3);
            platform::Color expected = TestVideo::frameColor(static_cast<int>(n));
            // The test samples the middle of the left half, expecting that frame's colour, and the
            // middle of the right half, expecting white. At 960×540 these points are (240, 270)
            // and (720, 270).
            auto left = video.rgb(n, c.width / 4, c.height / 2);
            EXPECT_TRUE(lumaro::testing::closeColors(
                platform::Color::rgba(left[0] / 255.0, left[1] / 255.0, left[2] / 255.0), expected, 0.04));
            auto right = video.rgb(n, c.width * 3 / 4, c.height / 2);
            EXPECT_TRUE(lumaro::testing::closeColors(
                platform::Color::rgba(right[0] / 255.0, right[1] / 255.0, right[2] / 255.0),
                platform::Color::rgba(1, 1, 1), 0.04));
        }
    }
}

// The export reads and decodes on one thread and encodes on another: the platform's own decoders play
// the result back whole, every picture in order at its time and the sound as long as the source's.
TEST(ExportSession, TheExportPlaysBackThroughThePlatformsDecoders) {
    TempDirectory folder;
    // A 3 s source at 30 fps gives the 90 frames and the 3 s of sound checked below.
    TestVideo source { .width = 640, .height = 480, .frameRate = 30, .seconds = 3, .audio = true };
    ASSERT_TRUE(source.write(folder / "source.mov"));
    auto session = AssetExportSession::create(URLAsset::create(URL::fileURL(folder / "source.mov")),
                                              AssetExportSession::presetLowQuality);
    session->setOutputFileType(type::quickTimeMovie);
    session->setOutputURL(URL::fileURL(folder / "out.mov"));
    ASSERT_EQ(exportAndWait(session), ExportSessionStatus::completed);

    platform::MediaError error;
    auto decoder = platform::VideoDecoder::open(folder / "out.mov", &error);
    ASSERT_TRUE(decoder) << error.message;
    // With the low preset the 640×480 source keeps its size.
    EXPECT_EQ(decoder->info().width, 640);
    EXPECT_EQ(decoder->info().height, 480);
    EXPECT_NEAR(decoder->info().frameRate, 30, 0.01);
    EXPECT_TRUE(decoder->info().hasAudio);
    int frames = 0;
    double time = 0;
    // The loop ends when nextFrame returns false. The frame count of 90 shows whether it stopped
    // early, and frame n must sit at n/30 s.
    while (decoder->nextFrame(&time, &error)) {
        EXPECT_NEAR(time, frames / 30.0, 1e-3);
        ++frames;
    }
    EXPECT_EQ(frames, 90);
    auto sound = platform::decodeAudioTrack(folder / "out.mov", &error);
    ASSERT_TRUE(sound) << error.message;
    auto sourceSound = platform::decodeAudioTrack(folder / "source.mov");
    ASSERT_TRUE(sourceSound);
    // The output sound is compared both with the source's own decoded length and with the nominal
    // 3 s.
    EXPECT_NEAR(sound->duration(), sourceSound->duration(), 0.05);
    EXPECT_NEAR(sound->duration(), 3.0, 0.1);
}

TEST(ExportSession, PresetsAndFileTypesOutsideTheListAreRefused) {
    // The file does not exist; this test checks that create accepts or refuses the preset without
    // needing the input file.
    auto asset = URLAsset::create(URL::fileURL("/nonexistent.mov"));
    EXPECT_FALSE(AssetExportSession::create(asset, "NoSuchPreset"));
    EXPECT_EQ(AssetExportSession::allExportPresets().size(), 3u);
    auto session = AssetExportSession::create(asset, AssetExportSession::presetMediumQuality);
    // A type outside the list leaves outputFileType empty, and a listed type set afterwards is
    // accepted.
    session->setOutputFileType("platform.png");
    EXPECT_FALSE(session->outputFileType());
    session->setOutputFileType(type::quickTimeMovie);
    EXPECT_EQ(session->outputFileType(), std::string(type::quickTimeMovie));
}

TEST(ExportSession, BadInputAndBadRequestsFailWithAnErrorAndLeaveNoFile) {
    TempDirectory folder;
    ASSERT_TRUE(TestVideo { .seconds = 3 }.write(folder / "whole.mp4"));
    std::ifstream whole(folder / "whole.mp4", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // The first half of a valid file is written out, giving a container cut off mid-stream that
    // should be reported as Unreadable.
    std::ofstream(folder / "truncated.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(folder / "text.mov") << "hello";
    std::ofstream(folder / "taken.mp4") << "already here";

    struct Case {
        const char* input;
        const char* output;  // nullptr: no output URL
        bool setType;
        platform::MediaError::Code code;
    };
    // The cases cover a missing input, a non-media file, a truncated file, no output URL, no
    // output type, and an output path that already exists.
    for (const Case& c : {
             Case { "missing.mov", "a.mp4", true, platform::MediaError::Code::FileNotFound },
             Case { "text.mov", "b.mp4", true, platform::MediaError::Code::Unreadable },
             Case { "truncated.mp4", "c.mp4", true, platform::MediaError::Code::Unreadable },
             Case { "whole.mp4", nullptr, true, platform::MediaError::Code::InvalidArgument },
             Case { "whole.mp4", "d.mp4", false, platform::MediaError::Code::InvalidArgument },
             Case { "whole.mp4", "taken.mp4", true, platform::MediaError::Code::InvalidArgument },
         }) {
        SCOPED_TRACE(std::string(c.input) + " -> " + (c.output ? c.output : "(none)"));
        auto session = AssetExportSession::create(URLAsset::create(URL::fileURL(folder / c.input)),
                                                  AssetExportSession::presetMediumQuality);
        if (c.setType) {
            session->setOutputFileType(type::mpeg4Movie);
        }
        if (c.output) {
            session->setOutputURL(URL::fileURL(folder / c.output));
        }
        EXPECT_EQ(exportAndWait(session), ExportSessionStatus::failed);
        ASSERT_TRUE(session->error());
        EXPECT_EQ(session->error()->code, c.code) << session->error()->message;
        // taken.mp4 existed before the export, so its absence is not tested; instead its contents
        // are checked below to be unchanged.
        if (c.output && std::string(c.output) != "taken.mp4") {
            EXPECT_FALSE(std::filesystem::exists(folder / c.output));
        }
    }
    std::ifstream taken(folder / "taken.mp4");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(taken)), std::istreambuf_iterator<char>()),
              "already here");
    // Nothing half-written stays beside the outputs.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        // No path in the folder may contain ".partial", which would be a leftover of a
        // half-written output.
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
    }
}

TEST(ExportSession, ACancelledExportEndsCancelled) {
    TempDirectory folder;
    ASSERT_TRUE(TestVideo {}.write(folder / "clip.mp4"));
    auto session = AssetExportSession::create(URLAsset::create(URL::fileURL(folder / "clip.mp4")),
                                              AssetExportSession::presetLowQuality);
    session->setOutputFileType(type::mpeg4Movie);
    session->setOutputURL(URL::fileURL(folder / "out.mp4"));
    // Cancelling before the export starts must still fire the completion, with status cancelled
    // and no output file.
    session->cancelExport();
    EXPECT_EQ(exportAndWait(session), ExportSessionStatus::cancelled);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.mp4"));
}

}  // namespace
