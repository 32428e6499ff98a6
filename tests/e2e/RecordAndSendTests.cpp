// The screen recording of the report flow, end to end: the real game runs headless with a script against
// the loopback reporting service, records the screen from the annotate screen (drawing with the pen while
// it records), stops, and sends the recording from the details screen; and a recording started before a
// relaunch is taken up after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>

#include "tests/support/HeadlessGame.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestVideo.h"
#include "tools/loopback_service/LoopbackService.h"

namespace lumaro::testing {
namespace {

class RecordAndSendTest : public ::testing::Test {
protected:
    void SetUp() override { peer = LoopbackService::start({}); }
    void TearDown() override { peer->stop(); }

    int play(const std::string& script,
             const std::vector<std::string>& arguments = {},
             const std::vector<std::string>& environment = {}) {
        std::vector<std::string> settings = { "QUORVEL_ENDPOINT_URL=" + peer->endpointURL(),
                                              "QUORVEL_API_KEY=loopback-api-key" };
        settings.insert(settings.end(), environment.begin(), environment.end());
        return playScript(home.path(), script, arguments, settings);
    }

    // Plays `script` with the system loader noting every library it loads, and answers its notes.
    std::string playNotingLibraries(const std::string& script) {
        const auto notes = home.path() / "loader-notes";
        std::filesystem::create_directories(notes);
        EXPECT_EQ(play(script, {}, { "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (notes / "loader").string() }),
                  0);
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(notes)) {
            std::ifstream file(entry.path());
            text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            std::filesystem::remove(entry.path());
        }
        return text;
    }

    // The last report the service received, if any.
    std::optional<LoopbackRequest> lastReport() const {
        std::optional<LoopbackRequest> found;
        for (const auto& request : peer->requests()) {
            if (request.field("method") == "addIssue") {
                found = request;
            }
        }
        return found;
    }

    // The report carries a QuickTime video under "image" that libav decodes.
    void expectVideoReport(const std::string& description) {
        auto report = lastReport();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->field("description"), description);
        EXPECT_EQ(report->field("isVideo"), "1");
        const auto* part = report->part("image");
        ASSERT_TRUE(part);
        EXPECT_EQ(part->contentType, "video/quicktime");
        const auto file = home.path() / "received.mov";
        std::ofstream(file, std::ios::binary) << part->content;
        const auto probe = probeVideo(file);
        EXPECT_EQ(probe.videoCodec, "h264");
        EXPECT_GT(probe.width, 0);
        EXPECT_GT(probe.duration, 1.0);
    }

    TempDirectory home;
    std::unique_ptr<LoopbackService> peer;
};

// From the details screen that the recording opened: a description, Send, and the service's thanks.
// Send succeeds only when the preview holds the recording's frame.
std::string sendSteps(const std::string& description) {
    return "expect text:\"Add Details\"\n"
           "tap point:195,200\n"
           "type \"" +
           description +
           "\"\n"
           "tap text:\"Send\"\n"
           "settle 30\n"
           "wait 1\n"
           "expect text:\"Bug submitted\"\n"
           "tap text:\"Okay\"\n"
           "wait 1\n";
}

// Stops the recording from the stop window and the sheet, then waits for the video to be saved,
// fetched 2.5 s later, exported, and shown on the details screen.
constexpr const char* kStopSteps =
    "tap text:\"Pen\"\n"
    "drag 100,300 150,350 200,420 260,500\n"
    "tap text:\"Hide\"\n"
    "wait 1\n"
    "tap text:\"Stop\"\n"
    "wait 1\n"
    "tap text:\"Stop Recording\"\n"
    "settle 30\n"
    "wait 3\n"
    "settle 60\n"
    "wait 2\n";

// From the game's menu: the annotate screen, "Record Screen?" and the sheet's "Start Recording"; the
// recording runs with the stop window over the game.
std::string startSteps(bool answerPhotoAccess) {
    std::string steps =
        "settle 10\n"
        "shake\n"
        "wait 1\n"
        "tap text:\"Record Screen?\"\n"
        "wait 1\n"
        "tap text:\"Start Recording\"\n"
        "wait 4\n";
    if (answerPhotoAccess) {
        // The first time the platform also asks for photo access; its question waits beneath the sheet.
        steps +=
            "tap text:\"Allow\"\n"
            "wait 1\n";
    }
    return steps +
           "expect-not text:\"Record Screen?\"\n"
           "expect text:\"Stop\"\n"
           "wait 2\n";
}

TEST_F(RecordAndSendTest, ARecordingFromTheAnnotateScreenIsSentAsAQuickTimeVideo) {
    ASSERT_EQ(play(startSteps(true) + kStopSteps + sendSteps("The pairs turn back too soon.")), 0);
    expectVideoReport("The pairs turn back too soon.");
}

TEST_F(RecordAndSendTest, ARecordingStartedBeforeARelaunchIsTakenUpAfterIt) {
    // Photo access granted already, so the annotate screen marks the recording as its own.
    const auto profile = home.path() / "profile.json";
    std::ofstream(profile) << R"({"photoLibrary": {"authorization": "authorized"}})";
    const std::vector<std::string> arguments = { "--device-profile", profile.string() };

    ASSERT_EQ(play(startSteps(false), arguments), 0);
    EXPECT_FALSE(lastReport());

    // The next launch finds the recording running: 2.5 s after the start its stop window is back.
    const std::string relaunch = std::string(
                                     "settle 10\n"
                                     "expect-not text:\"Stop\"\n"
                                     "wait 3\n"
                                     "expect text:\"Stop\"\n") +
                                 kStopSteps + sendSteps("Recorded across a relaunch.");
    ASSERT_EQ(play(relaunch, arguments), 0);
    expectVideoReport("Recorded across a relaunch.");
}

// A launch loads none of the media libraries: the game's first frames, its music and its menu need
// none of them. The screen recorder's encoder loads them when a recording starts, and the recording
// that it makes is sent as in every other launch.
TEST_F(RecordAndSendTest, TheMediaLibrariesAreLoadedOnlyWhenARecordingNeedsThem) {
    const std::regex mediaLibrary(R"(file=(libav(format|codec|util)|libsw(scale|resample))\.so)");
    const std::string launch = playNotingLibraries("settle 10\nwait 2\n");
    ASSERT_NE(launch.find("file=libAppPlatform.so"), std::string::npos) << "the loader noted nothing";
    EXPECT_FALSE(std::regex_search(launch, mediaLibrary));

    const std::string recording =
        playNotingLibraries(startSteps(true) + kStopSteps + sendSteps("Loaded when needed."));
    EXPECT_NE(recording.find("file=libavcodec.so"), std::string::npos);
    EXPECT_NE(recording.find("file=libavformat.so"), std::string::npos);
    expectVideoReport("Loaded when needed.");
}

}  // namespace
}  // namespace lumaro::testing
