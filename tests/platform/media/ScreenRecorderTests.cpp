#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/host/ScreenCompositor.h"
#include "platform/media/ScreenRecorder.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/media/VideoTestSupport.h"

using platform::Color;
using platform::RunLoop;
using platform::Screen;
using platform::ScreenRecorder;

namespace {

// A view of coloured squares chosen at random: a picture that does not compress much.
class NoiseView : public platform::View {
public:
    static std::shared_ptr<NoiseView> create(const platform::Rect& frame) {
        return std::shared_ptr<NoiseView>(new NoiseView(frame));
    }
    void draw(platform::GraphicsContext& context, const platform::Rect&) override {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> level(0, 1);
        for (platform::Float y = 0; y < bounds().height(); y += 8) {
            for (platform::Float x = 0; x < bounds().width(); x += 8) {
                context.fillRect({ x, y, 8, 8 }, Color::rgba(level(random), level(random), level(random)));
            }
        }
    }

private:
    explicit NoiseView(const platform::Rect& frame) : View(frame) {}
};

// The recorder and the photo library in folders of the test's container, and a white key window with a
// 100-point box at (50, 100).
class ScreenRecorderTest : public ::testing::Test {
protected:
    RunLoop& loop = RunLoop::main();
    ScreenRecorder& recorder = ScreenRecorder::shared();
    std::filesystem::path folder = platform::AppContainer::tmp() / "recorder";
    std::shared_ptr<platform::Window> window = platform::Window::create();
    std::shared_ptr<platform::View> box = platform::View::create({ 50, 100, 100, 100 });

    void SetUp() override {
        recorder.setFolder(folder);
        recorder.setHalfSize(false);
        platform::PhotoLibrary::setFolder(platform::AppContainer::tmp() / "library" / platform::uuidString());
        window->setBackgroundColor(Color::whiteColor());
        box->setBackgroundColor(Color::redColor());
        window->addSubview(box);
        window->makeKeyAndVisible();
    }

    void TearDown() override {
        if (recorder.isRecording()) {
            recorder.stop();
        }
        recorder.waitUntilIdle();
        loop.runUntilIdle();
    }

    // The library's assets, oldest first.
    static std::vector<std::shared_ptr<platform::Asset>> assets() {
        return platform::PhotoLibrary::allAssets({ { { "creationDate", true } } });
    }
    // The files of the library's videos, oldest first.
    static std::vector<std::filesystem::path> videos() {
        std::vector<std::filesystem::path> files;
        for (const auto& asset : assets()) {
            if (asset->mediaType() == platform::AssetMediaType::video) {
                files.push_back(asset->filePath());
            }
        }
        return files;
    }

    // Stops, waits for the saving and answers what the stop came to.
    std::optional<std::string> stopAndWait() {
        std::optional<std::string> outcome = std::string("not finished");
        recorder.stop([&outcome](const std::optional<std::string>& error) { outcome = error; });
        recorder.waitUntilIdle();
        loop.runUntilIdle();
        return outcome;
    }

    bool folderHoldsOnlyItself() const {
        return !std::filesystem::exists(folder) || std::filesystem::is_empty(folder);
    }
};

// Whether two colours (0 to 255) are within what encoding changes.
bool near(std::array<int, 3> a, std::array<int, 3> b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > 24) {
            return false;
        }
    }
    return true;
}

std::array<int, 3> rgb(const Color& color) {
    return { static_cast<int>(std::lround(color.red * 255)), static_cast<int>(std::lround(color.green * 255)),
             static_cast<int>(std::lround(color.blue * 255)) };
}

}  // namespace

TEST_F(ScreenRecorderTest, CapturedStateAndItsNotificationsFollowStartAndStop) {
    std::vector<bool> seen;
    auto observation = platform::NotificationCenter::defaultCenter().addObserverForName(
        Screen::capturedDidChangeNotification, &Screen::main(), [&seen](const platform::Notification&) {
            EXPECT_TRUE(RunLoop::main().isCurrentThreadMain());
            seen.push_back(Screen::main().isCaptured());
        });

    EXPECT_FALSE(Screen::main().isCaptured());
    ASSERT_EQ(recorder.start(), std::nullopt);
    EXPECT_TRUE(recorder.isRecording());
    recorder.start();  // a second start changes nothing
    loop.advance(1);
    EXPECT_EQ(stopAndWait(), std::nullopt);
    EXPECT_FALSE(Screen::main().isCaptured());
    EXPECT_EQ(seen, (std::vector<bool> { true, false }));
    EXPECT_EQ(videos().size(), 1U);
    EXPECT_TRUE(folderHoldsOnlyItself());

    // Stopping with nothing under way is an error and changes nothing.
    EXPECT_EQ(stopAndWait(), std::optional<std::string>("no recording is under way"));
    EXPECT_EQ(seen.size(), 2U);
    platform::NotificationCenter::defaultCenter().removeObserver(observation);
}

TEST_F(ScreenRecorderTest, RecordingOfAnAnimationHoldsTheComposedFramesAtTheirTimes) {
    // The box is red at 0 s, green and moved at 0.5 s, blue at 1 s; then nothing changes until the
    // stop at 3.6 s, so a key frame repeats the picture at 2 s.
    struct Step {
        double at;
        Color color;
        platform::Point origin;
    };
    const std::vector<Step> steps = { { 0, Color::redColor(), { 50, 100 } },
                                      { 0.5, Color::greenColor(), { 200, 300 } },
                                      { 1.0, Color::blueColor(), { 200, 300 } } };
    std::vector<std::shared_ptr<platform::Image>> composed;
    ASSERT_EQ(recorder.start(), std::nullopt);
    double now = 0;
    for (const auto& step : steps) {
        loop.advance(step.at - now);
        now = step.at;
        box->setBackgroundColor(step.color);
        box->setFrame({ step.origin, { 100, 100 } });
        composed.push_back(platform::Application::shared().snapshotScreen());
    }
    loop.advance(3.6 - now);
    ASSERT_EQ(stopAndWait(), std::nullopt);
    ASSERT_EQ(videos().size(), 1U);

    auto video = media_test::decodeVideo(videos()[0]);
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.width, 1170);
    EXPECT_EQ(video.height, 2532);
    const std::vector<double> times = { 0, 0.5, 1.0, 2.0, 3.6 };
    ASSERT_EQ(video.frames.size(), times.size());
    const double tick = 1.0 / ScreenRecorder::kFramesPerSecond;
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(video.frames[i].seconds, times[i], tick + 0.002) << "frame " << i;
        const auto& picture = *composed[std::min<std::size_t>(i, composed.size() - 1)];
        for (int y = 0; y < video.height; y += 97) {
            for (int x = 0; x < video.width; x += 89) {
                auto expected = rgb(picture.pixelColor(x, y));
                ASSERT_TRUE(near(video.rgb(i, x, y), expected)) << "frame " << i << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ScreenRecorderTest, HostPicturesFasterThanTheVideoRateKeepTheNewestAtItsTime) {
    // The host composes; pictures closer than a video frame apart wait for their turn, the newest
    // taking the place of one still waiting, and one still waiting at the stop goes in before the end.
    platform::ScreenCompositor compositor;
    compositor.compose();
    recorder.attachHostCompositor(&compositor);
    auto show = [&](double after, const Color& color) {
        loop.advance(after);
        box->setBackgroundColor(color);
        compositor.compose();
        recorder.hostComposed();
    };
    ASSERT_EQ(recorder.start(), std::nullopt);  // red at 0
    show(0.01, Color::greenColor());            // too soon: waits
    show(0.01, Color::blueColor());             // takes its place; goes at 1/30 s, dated 0.02
    show(0.5, Color::yellowColor());            // long after: goes at once
    show(0.01, Color::orangeColor());           // waits, and goes in at the stop
    ASSERT_EQ(stopAndWait(), std::nullopt);
    recorder.attachHostCompositor(nullptr);

    ASSERT_EQ(videos().size(), 1U);
    auto video = media_test::decodeVideo(videos()[0]);
    const std::vector<std::pair<double, Color>> expected = { { 0, Color::redColor() },
                                                             { 0.02, Color::blueColor() },
                                                             { 0.52, Color::yellowColor() },
                                                             { 0.53, Color::orangeColor() } };
    ASSERT_GE(video.frames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(video.frames[i].seconds, expected[i].first, 0.002) << "frame " << i;
        EXPECT_TRUE(near(video.rgb(i, 300, 400), rgb(expected[i].second))) << "frame " << i;
    }
    EXPECT_TRUE(near(video.rgb(video.frames.size() - 1, 300, 400), rgb(Color::orangeColor())));
}

TEST_F(ScreenRecorderTest, HalfSizeRecordsHalfThePixelsRoundedToEven) {
    recorder.setHalfSize(true);
    ASSERT_EQ(recorder.start(), std::nullopt);
    loop.advance(0.2);
    ASSERT_EQ(stopAndWait(), std::nullopt);
    ASSERT_EQ(videos().size(), 1U);
    auto video = media_test::decodeVideo(videos()[0]);
    EXPECT_EQ(video.width, 584);  // 1170 / 2 = 585, made even
    EXPECT_EQ(video.height, 1266);
    // The red box (pixels 150 to 450 across, 300 to 600 down) at half its place, on white.
    EXPECT_TRUE(near(video.rgb(0, 150, 200), rgb(Color::redColor())));
    EXPECT_TRUE(near(video.rgb(0, 400, 800), rgb(Color::whiteColor())));
    EXPECT_TRUE(near(video.rgb(0, 583, 1265), rgb(Color::whiteColor())));
}

TEST_F(ScreenRecorderTest, RecordingGoesOnAfterARelaunchAndEndsAsOneVideo) {
    const platform::Date before = platform::Date::now();
    ASSERT_EQ(recorder.start(), std::nullopt);
    loop.advance(1.5);
    // The launch ends while recording: its part is finished, the recording stays the device's.
    recorder.suspendForExit();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(std::filesystem::exists(folder / "Recording.json"));
    Screen::main().setCaptured(false);  // a new process starts with a fresh screen

    loop.advance(10);  // the time between launches is not in the video
    recorder.resumeAfterLaunch();
    EXPECT_TRUE(Screen::main().isCaptured());
    EXPECT_EQ(recorder.segments().size(), 2U);
    box->setBackgroundColor(Color::greenColor());
    loop.advance(1.0);
    ASSERT_EQ(stopAndWait(), std::nullopt);

    // One video, the library's newest, dated when the recording started.
    ASSERT_EQ(videos().size(), 1U);
    auto newest = assets().back();
    EXPECT_EQ(newest->mediaType(), platform::AssetMediaType::video);
    EXPECT_NEAR(newest->creationDate().secondsSince1970, before.secondsSince1970, 1);
    auto video = media_test::decodeVideo(videos()[0]);
    ASSERT_FALSE(video.frames.empty());
    EXPECT_NEAR(video.frames.back().seconds, 1.5 + 1.0 / 30 + 1.0, 0.05);
    EXPECT_TRUE(near(video.rgb(0, 300, 400), rgb(Color::redColor())));
    EXPECT_TRUE(near(video.rgb(video.frames.size() - 1, 300, 400), rgb(Color::greenColor())));
    EXPECT_TRUE(folderHoldsOnlyItself());

    // Nothing left to take up.
    recorder.resumeAfterLaunch();
    EXPECT_FALSE(recorder.isRecording());
}

TEST_F(ScreenRecorderTest, AFolderThatCannotBeWrittenRecordsNothing) {
    auto blocked = platform::AppContainer::tmp() / "blocked";
    std::ofstream(blocked) << "a file where a folder should be";
    recorder.setFolder(blocked / "recorder");
    auto failure = recorder.start();
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(Screen::main().isCaptured());
    EXPECT_TRUE(videos().empty());
}

TEST_F(ScreenRecorderTest, AFullDiskEndsTheCaptureAndLeavesNothingBehind) {
    auto noise = NoiseView::create(Screen::main().bounds());
    window->addSubview(noise);
    std::vector<bool> seen;
    auto observation = platform::NotificationCenter::defaultCenter().addObserverForName(
        Screen::capturedDidChangeNotification, &Screen::main(),
        [&seen](const platform::Notification&) { seen.push_back(Screen::main().isCaptured()); });

    // Files may grow to 16 KB: enough for the recorder's state and the video's header, not its frames.
    signal(SIGXFSZ, SIG_IGN);
    rlimit original {};
    getrlimit(RLIMIT_FSIZE, &original);
    rlimit small = original;
    small.rlim_cur = rlim_t { 16 } * 1024;
    setrlimit(RLIMIT_FSIZE, &small);

    ASSERT_EQ(recorder.start(), std::nullopt);
    for (int i = 0; i < 20 && recorder.isRecording(); ++i) {
        noise->setNeedsDisplay();
        loop.advance(1);
        loop.runUntil([this] { return !recorder.isRecording(); }, std::chrono::milliseconds(500));
    }
    recorder.waitUntilIdle();
    setrlimit(RLIMIT_FSIZE, &original);

    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(Screen::main().isCaptured());
    EXPECT_EQ(seen, (std::vector<bool> { true, false }));
    EXPECT_TRUE(assets().empty());
    EXPECT_TRUE(folderHoldsOnlyItself());
    platform::NotificationCenter::defaultCenter().removeObserver(observation);

    // The device records again once there is room.
    noise->removeFromSuperview();
    ASSERT_EQ(recorder.start(), std::nullopt);
    loop.advance(0.5);
    EXPECT_EQ(stopAndWait(), std::nullopt);
    EXPECT_EQ(videos().size(), 1U);
}

TEST_F(ScreenRecorderTest, AVideoTheLibraryCannotTakeIsReportedAndLeavesNothingBehind) {
    auto blocked = platform::AppContainer::tmp() / "blocked-library";
    std::ofstream(blocked) << "a file where the library should be";
    platform::PhotoLibrary::setFolder(blocked / "library");
    ASSERT_EQ(recorder.start(), std::nullopt);
    loop.advance(0.5);
    auto outcome = stopAndWait();
    EXPECT_TRUE(outcome.has_value());
    EXPECT_FALSE(Screen::main().isCaptured());
    EXPECT_TRUE(folderHoldsOnlyItself());
}
