/*
 * Tests the photo library against a temporary folder and a device profile that decides
 * authorization: saving images and videos, fetching sorted and filtered assets, rebuilding a
 * damaged index, and asking for permission. SetUp points the library at the folder and resets it
 * before setting the status, and TearDown restores the saved profile. Permission answers come
 * either from the profile's queued answers or, with a visible window, from a dialog the test taps.
 * Callbacks arrive on other threads, so tests spin the main run loop in waitFor until an atomic
 * flag is set.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryIndex.h"
#include "platform/system/PermissionDialog.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestVideo.h"

namespace {

using platform::Asset;
using platform::AssetMediaType;
using platform::Date;
using platform::DeviceProfile;
using platform::FetchOptions;
using platform::PhotoAuthorizationStatus;
using platform::PhotoLibrary;
using Status = platform::PhotoAuthorizationStatus;

// Draws an image of the given size filled with one colour; the tests expect its pixelWidth to
// equal `width`.
std::shared_ptr<platform::Image> solidImage(int width, int height) {
    platform::Size size { static_cast<platform::Float>(width), static_cast<platform::Float>(height) };
    auto context = platform::ImageContext::begin(size, true, 1);
    context->context().fillRect({ 0, 0, size.width, size.height }, platform::Color::rgba(0.2, 0.4, 0.8));
    return platform::ImageContext::finish(std::move(context));
}

// Sort options on creation date, oldest first unless `ascending` is false.
FetchOptions byCreationDate(bool ascending = true) {
    FetchOptions options;
    options.sortDescriptors.push_back({ "creationDate", ascending });
    return options;
}

class PhotoLibraryTest : public ::testing::Test {
protected:
    // The folder is set before the reset, so the reset acts on this test's empty library.
    void SetUp() override {
        m_saved = DeviceProfile::current();
        PhotoLibrary::setFolder(m_folder / "Library");
        PhotoLibrary::resetForTesting();
        setStatus(Status::Authorized);
    }
    void TearDown() override {
        // Lets queued main-loop work run, then removes the settings file so a permission decision
        // is not carried into the next test.
        platform::RunLoop::main().advance(5);
        std::error_code ec;
        std::filesystem::remove(PhotoLibrary::settingsFile(), ec);
        DeviceProfile::setCurrent(m_saved);
    }
    // `answers` are what requestAuthorization hands back in turn when no window is shown.
    static void setStatus(Status status, std::vector<Status> answers = { Status::Authorized }) {
        DeviceProfile::update([&](DeviceProfile& p) {
            p.photoLibrary.authorization = status;
            p.photoLibrary.requestAnswers = answers;
        });
    }
    // Writes a test clip into the temp folder. EXPECT rather than ASSERT lets the calling test go
    // on and fail at its own checks.
    std::filesystem::path video(const std::string& name, int width = 64, int height = 48) {
        auto path = m_folder / name;
        lumaro::testing::TestVideo clip;
        clip.width = width;
        clip.height = height;
        EXPECT_TRUE(clip.write(path));
        return path;
    }

    lumaro::testing::TempDirectory m_folder;
    DeviceProfile m_saved;
};

// Saved out of date order: video at 1000, images at 3000 and 2000. Image file names follow save
// order, so the 3000 image is IMG_0001.PNG and the 2000 one IMG_0002.PNG. The video keeps its own
// name.
TEST_F(PhotoLibraryTest, FetchSortsByCreationDateAndTheLastIsTheNewest) {
    auto clip = video("Recording.mov", 32, 24);
    ASSERT_TRUE(PhotoLibrary::saveImage(*solidImage(30, 20), Date { 3000 }));
    ASSERT_TRUE(PhotoLibrary::saveVideoFile(clip, Date { 1000 }));
    ASSERT_TRUE(PhotoLibrary::saveImage(*solidImage(10, 10), Date { 2000 }));

    auto assets = PhotoLibrary::fetchAssets(byCreationDate());
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(assets[0]->mediaType(), AssetMediaType::video);
    EXPECT_EQ(assets[1]->creationDate(), Date { 2000 });
    const auto& newest = assets.back();
    EXPECT_EQ(newest->creationDate(), Date { 3000 });
    EXPECT_EQ(newest->pixelWidth(), 30);
    EXPECT_EQ(*newest->valueForKey("filename")->string(), "IMG_0001.PNG");
    EXPECT_EQ(*assets[1]->valueForKey("filename")->string(), "IMG_0002.PNG");
    ASSERT_EQ(newest->resources().size(), 1u);
    EXPECT_EQ(newest->resources()[0].uniformTypeIdentifier, platform::typeIdentifier::png);

    const auto& movie = assets[0];
    EXPECT_EQ(*movie->valueForKey("filename")->string(), "Recording.mov");
    EXPECT_EQ(movie->resources()[0].type, platform::AssetResourceType::video);
    EXPECT_EQ(movie->resources()[0].uniformTypeIdentifier, platform::typeIdentifier::quickTimeMovie);
    EXPECT_EQ(movie->pixelWidth(), 32);
    // The test clip's duration is close to 2 s, within 0.11 s.
    EXPECT_NEAR(movie->duration(), 2.0, 0.11);

    auto newestFirst = PhotoLibrary::fetchAssets(byCreationDate(false));
    EXPECT_EQ(newestFirst.front()->localIdentifier(), newest->localIdentifier());
    FetchOptions videos = byCreationDate();
    videos.mediaType = AssetMediaType::video;
    EXPECT_EQ(PhotoLibrary::fetchAssets(videos).size(), 1u);

    // The same name again is kept beside the first, not over it.
    auto again = PhotoLibrary::saveVideoFile(clip, Date { 4000 });
    ASSERT_TRUE(again);
    EXPECT_EQ(*again->valueForKey("filename")->string(), "Recording.mov");
    EXPECT_NE(again->filePath(), movie->filePath());
    EXPECT_TRUE(std::filesystem::exists(movie->filePath()));
}

// A text file named .mov fails with NoVideoTrack, a missing path with FileNotFound, and neither
// adds an asset.
TEST_F(PhotoLibraryTest, SavingWhatIsNoVideoIsRefused) {
    std::ofstream(m_folder / "notes.mov") << "text";
    platform::MediaError error;
    EXPECT_FALSE(PhotoLibrary::saveVideoFile(m_folder / "notes.mov", Date { 1 }, &error));
    EXPECT_EQ(error.code, platform::MediaError::Code::NoVideoTrack);
    EXPECT_FALSE(PhotoLibrary::saveVideoFile(m_folder / "missing.mov", Date { 1 }, &error));
    EXPECT_EQ(error.code, platform::MediaError::Code::FileNotFound);
    EXPECT_TRUE(PhotoLibrary::allAssets({}).empty());
}

// Whatever the index file holds (cut-off JSON, nothing, the wrong shape, or an entry pointing
// outside the folder), both assets come back with their type, fractional creation date, size and
// name.
TEST_F(PhotoLibraryTest, ADamagedIndexIsRebuiltFromTheFiles) {
    ASSERT_TRUE(PhotoLibrary::saveImage(*solidImage(8, 8), Date { 1700000000.5 }));
    ASSERT_TRUE(PhotoLibrary::saveVideoFile(video("clip.mp4"), Date { 1700000100 }));
    auto before = PhotoLibrary::allAssets(byCreationDate());
    ASSERT_EQ(before.size(), 2u);
    auto index = PhotoLibrary::folder() / platform::PhotoLibraryIndex::indexFileName;

    // Another launch, or another application, sees the same assets.
    auto again = PhotoLibrary::allAssets(byCreationDate());
    EXPECT_EQ(again[0]->localIdentifier(), before[0]->localIdentifier());

    for (const char* damage : { "{\"assets\": [", "", "[1, 2, 3]", "{\"assets\": [{\"file\": \"../x\"}]}" }) {
        SCOPED_TRACE(damage);
        std::ofstream(index, std::ios::trunc) << damage;
        auto rebuilt = PhotoLibrary::allAssets(byCreationDate());
        ASSERT_EQ(rebuilt.size(), 2u);
        EXPECT_EQ(rebuilt[0]->mediaType(), AssetMediaType::image);
        EXPECT_EQ(rebuilt[1]->mediaType(), AssetMediaType::video);
        EXPECT_NEAR(rebuilt[0]->creationDate().secondsSince1970, 1700000000.5, 0.01);
        EXPECT_EQ(rebuilt[1]->pixelWidth(), 64);
        EXPECT_EQ(*rebuilt[1]->valueForKey("filename")->string(), "clip.mp4");
    }
    // A file removed behind the index's back drops out; a file put there appears.
    std::filesystem::remove(before[0]->filePath());
    std::filesystem::copy_file(video("dropped.mp4"), PhotoLibrary::folder() / "dropped.mp4");
    auto now = PhotoLibrary::allAssets(byCreationDate());
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0]->mediaType(), AssetMediaType::video);
    EXPECT_EQ(*now.back()->valueForKey("filename")->string(), "dropped.mp4");
}

// Runs the main loop until `done`, for answers that come from other threads.
bool waitFor(const std::function<bool()>& done) {
    return platform::RunLoop::main().runUntil(done, std::chrono::seconds(10));
}

// Records one authorization answer. Its fields are atomic because the handler runs on another
// thread. onMain starts true, so a handler that never sets it fails the off-main check.
struct Answer {
    std::atomic<bool> came { false };
    std::atomic<bool> onMain { true };
    std::atomic<Status> status { Status::NotDetermined };
    std::function<void(Status)> handler() {
        return [this](Status s) {
            status = s;
            onMain = platform::RunLoop::main().isCurrentThreadMain();
            came = true;
        };
    }
};

// For each decided status the answer comes back unchanged and off the main thread. Saving still
// succeeds, but fetchAssets shows assets only with Authorized or Limited, while allAssets always
// lists them.
TEST_F(PhotoLibraryTest, EachDecidedStatusIsAnsweredOffTheMainThread) {
    for (Status status : { Status::Restricted, Status::Denied, Status::Authorized, Status::Limited }) {
        SCOPED_TRACE(platform::toString(status));
        setStatus(status);
        EXPECT_EQ(PhotoLibrary::authorizationStatus(), status);
        Answer answer;
        PhotoLibrary::requestAuthorization(answer.handler());
        ASSERT_TRUE(waitFor([&] { return answer.came.load(); }));
        EXPECT_EQ(answer.status, status);
        EXPECT_FALSE(answer.onMain);
        bool access = status == Status::Authorized || status == Status::Limited;
        ASSERT_TRUE(PhotoLibrary::saveImage(*solidImage(4, 4), Date { 1 }));
        EXPECT_EQ(PhotoLibrary::fetchAssets({}).empty(), !access);
        EXPECT_FALSE(PhotoLibrary::allAssets({}).empty());
    }
}

TEST_F(PhotoLibraryTest, WithoutAWindowTheProfileAnswersInTurnAndTheDecisionIsKept) {
    // Without a window the profile's answers are used in order: first NotDetermined, then Denied.
    setStatus(Status::NotDetermined, { Status::NotDetermined, Status::Denied });
    Answer first;
    PhotoLibrary::requestAuthorization(first.handler());
    // The handler is never called inside requestAuthorization itself.
    EXPECT_FALSE(first.came);  // answered later, never within the call
    ASSERT_TRUE(waitFor([&] { return first.came.load(); }));
    EXPECT_EQ(first.status, Status::NotDetermined);
    EXPECT_EQ(PhotoLibrary::authorizationStatus(), Status::NotDetermined);

    Answer second;
    PhotoLibrary::requestAuthorization(second.handler());
    ASSERT_TRUE(waitFor([&] { return second.came.load(); }));
    EXPECT_EQ(second.status, Status::Denied);
    EXPECT_FALSE(second.onMain);

    // The next launch starts from the profile again, then takes up what this one decided.
    setStatus(Status::NotDetermined);
    // The kept Denied decision overrides the profile's NotDetermined.
    PhotoLibrary::restoreAuthorization();
    EXPECT_EQ(PhotoLibrary::authorizationStatus(), Status::Denied);
}

// With a key, visible window the request shows a two-button dialog, and the tapped button decides:
// "Don't Allow" at index 0 gives Denied and "Allow" at index 1 gives Authorized. Each decision
// becomes the library's status and the dialog goes away.
TEST_F(PhotoLibraryTest, WithTheApplicationOnScreenTheUserAnswersInThePermissionDialog) {
    auto window = platform::Window::create();
    window->makeKeyAndVisible();
    struct Case {
        const char* button;
        Status expected;
    };
    for (const Case& c : { Case { "Don't Allow", Status::Denied }, Case { "Allow", Status::Authorized } }) {
        SCOPED_TRACE(c.button);
        setStatus(Status::NotDetermined);
        Answer answer;
        PhotoLibrary::requestAuthorization(answer.handler());
        // Runs the main loop until idle so the dialog gets presented before it is inspected.
        platform::RunLoop::main().runUntilIdle();
        auto alert = platform::PermissionDialog::shownAlert();
        ASSERT_TRUE(alert);
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_NE(alert->title()->find("Would Like to Access Your Photos"), std::string::npos);
        // No answer comes while the dialog waits for a tap.
        EXPECT_FALSE(answer.came);
        std::size_t index = std::string(c.button) == "Allow" ? 1 : 0;
        EXPECT_EQ(*alert->actions()[index]->title(), c.button);
        platform::RunLoop::main().advance(1);
        alert->tapAction(index);
        platform::RunLoop::main().advance(1);
        ASSERT_TRUE(waitFor([&] { return answer.came.load(); }));
        EXPECT_EQ(answer.status, c.expected);
        EXPECT_FALSE(answer.onMain);
        EXPECT_EQ(PhotoLibrary::authorizationStatus(), c.expected);
        EXPECT_FALSE(platform::PermissionDialog::shownAlert());
    }
    window->setHidden(true);
}

// The manager hands back an export session only for a video with a known preset. For an image, or
// for the preset "NoSuchPreset", it gives none and puts an error entry in the info.
TEST_F(PhotoLibraryTest, TheImageManagerHandsAnExportSessionForAVideoOnly) {
    ASSERT_TRUE(PhotoLibrary::saveVideoFile(video("clip.mp4"), Date { 10 }));
    ASSERT_TRUE(PhotoLibrary::saveImage(*solidImage(4, 4), Date { 20 }));
    auto assets = PhotoLibrary::fetchAssets(byCreationDate());
    ASSERT_EQ(assets.size(), 2u);
    struct Case {
        std::shared_ptr<Asset> asset;
        std::string_view preset;
        bool session;
    };
    for (const Case& c : { Case { assets[0], platform::AssetExportSession::presetMediumQuality, true },
                           Case { assets[1], platform::AssetExportSession::presetMediumQuality, false },
                           Case { assets[0], "NoSuchPreset", false } }) {
        std::atomic<bool> came { false };
        std::atomic<bool> onMain { true };
        std::shared_ptr<platform::AssetExportSession> session;
        platform::ImageManagerInfo info;
        platform::ImageManager::defaultManager().requestExportSessionForVideo(
            c.asset, { .networkAccessAllowed = true }, c.preset, [&](auto s, const auto& i) {
                session = std::move(s);
                info = i;
                onMain = platform::RunLoop::main().isCurrentThreadMain();
                came = true;
            });
        ASSERT_TRUE(waitFor([&] { return came.load(); }));
        EXPECT_FALSE(onMain);
        EXPECT_EQ(session != nullptr, c.session);
        // The info has an error key exactly when no session was handed back.
        EXPECT_EQ(info.count(platform::imageManagerInfoKey::error) == 0, c.session);
    }
}

}  // namespace
