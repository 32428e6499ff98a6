#include <gtest/gtest.h>

#include <filesystem>

#include "platform/photos/PhotoLibrary.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempDirectory.h"

namespace lumaro::testing {
namespace {

TEST(RecordingAcrossLaunches, ARecordingStartedInOneLaunchAndStoppedInTheNextIsOneVideo) {
    TempDirectory home;
    // The first launch starts a recording and ends while it runs.
    ASSERT_EQ(playScript(home.path(),
                         "record\n"
                         "tap text:\"Start Recording\"\n"
                         "wait 3\n"
                         "wait 2\n"),
              0);
    EXPECT_TRUE(std::filesystem::exists(home.path() / "Lumaro" / "ScreenRecorder" / "Recording.json"));
    // The next launch finds it running and stops it.
    ASSERT_EQ(playScript(home.path(),
                         "wait 1\n"
                         "record\n"
                         "expect text:\"Stop Recording\"\n"
                         "tap text:\"Stop Recording\"\n"),
              0);

    platform::PhotoLibrary::setFolder(home.path() / "library");
    auto assets = platform::PhotoLibrary::allAssets({});
    ASSERT_EQ(assets.size(), 1U);
    EXPECT_EQ(assets[0]->mediaType(), platform::AssetMediaType::video);
    // Two seconds of the first launch and one of the second, without the time between them.
    EXPECT_NEAR(assets[0]->duration(), 3.0, 0.2);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "Lumaro" / "ScreenRecorder" / "Recording.json"));
}

}  // namespace
}  // namespace lumaro::testing
