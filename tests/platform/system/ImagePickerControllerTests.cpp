/*
 * Tests the photo-library picker on the MediaScreensTest stage. They cover the grid's order and
 * media-type filter, picking a picture, picking a movie with editing (a confirmation, then a
 * transcoded copy) and an empty library. Every answer reaches the stage's Recorder delegate, which
 * these tests inspect.
 */
#include "tests/platform/system/MediaScreenStage.h"

namespace media_screens {

TEST_F(MediaScreensTest, PickerShowsTheLibraryNewestFirstFilteredByMediaType) {
    fillLibrary();
    struct Case {
        std::vector<std::string> types;
        std::vector<platform::AssetMediaType> expected;
    };
    using M = platform::AssetMediaType;
    // The library holds a picture at 100, a video at 200 and a picture at 300, shown newest first.
    // Images only gives two pictures, movies only gives the video, and both give picture, video,
    // picture.
    for (const Case& c : { Case { { std::string(type::image) }, { M::image, M::image } },
                           Case { { std::string(type::movie) }, { M::video } },
                           Case { { std::string(type::image), std::string(type::movie) },
                                  { M::image, M::video, M::image } } }) {
        auto picker = present(c.types, false);
        ASSERT_EQ(picker->assets().size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(picker->assets()[i]->mediaType(), c.expected[i]);
            // The thumbnails are already set, because present() waits until the thumbnails have
            // finished loading.
            EXPECT_TRUE(picker->thumbnailViews()[i]->image()) << "thumbnail " << i;
        }
        EXPECT_GE(picker->assets().front()->creationDate().secondsSince1970,
                  picker->assets().back()->creationDate().secondsSince1970);
        // Cancel dismisses the picker after one second; across the three cases it must be counted
        // three times, with nothing picked.
        EXPECT_TRUE(m_driver.tap(m_driver.findByText("Cancel")));
        RunLoop::main().advance(1);
        EXPECT_FALSE(m_root->presentedViewController());
    }
    EXPECT_EQ(m_recorder->cancels, 3);
    EXPECT_TRUE(m_recorder->picked.empty());
}

TEST_F(MediaScreensTest, PickingAPictureAnswersWithTheImage) {
    fillLibrary();
    auto picker = present({ std::string(type::image) }, false);
    // Asset 0 is the newest asset, the picture filled with red 0.9 at date 300.
    EXPECT_TRUE(m_driver.tap(m_driver.findByOutlet("pickerAsset0")));
    ASSERT_EQ(m_recorder->picked.size(), 1u);
    const ImagePickerInfo& info = m_recorder->picked[0];
    EXPECT_EQ(std::get<std::string>(info.at(infoKey::mediaType)), type::image);
    auto image = std::get<std::shared_ptr<platform::Image>>(info.at(infoKey::originalImage));
    ASSERT_TRUE(image);
    // The 0.02 tolerance allows for small colour changes when the picture is stored and read back.
    EXPECT_NEAR(image->pixelColor(5, 5).red, 0.9, 0.02);  // the newest picture
    // Without editing, only the media type and the original image are given.
    EXPECT_FALSE(info.count(infoKey::editedImage));
    EXPECT_FALSE(info.count(infoKey::mediaURL));
}

TEST_F(MediaScreensTest, PickingAMovieWithEditingAsksThenHandsATranscodedCopy) {
    fillLibrary();
    // Filtered to movies, the clip is the only asset, so asset 0 is the video.
    auto picker = present({ std::string(type::movie) }, true);
    EXPECT_TRUE(m_driver.tap(m_driver.findByOutlet("pickerAsset0")));
    // Confirmation first: "Cancel" goes back to the grid, "Choose" takes the movie.
    EXPECT_TRUE(m_driver.isTextShown("Choose"));
    EXPECT_TRUE(m_driver.tap(m_driver.findByText("Cancel")));
    EXPECT_FALSE(m_driver.isTextShown("Choose"));
    // Cancelling the confirmation returns to the grid without reporting a cancel to the delegate.
    EXPECT_EQ(m_recorder->cancels, 0);
    EXPECT_TRUE(m_driver.tap(m_driver.findByOutlet("pickerAsset0")));
    EXPECT_TRUE(m_driver.tap(m_driver.findByText("Choose")));
    EXPECT_TRUE(picker->isPreparingMovie());
    // The transcoding finishes after the picker is already answering, so this waits up to a minute
    // for the delegate's call.
    ASSERT_TRUE(waitFor([&] { return !m_recorder->picked.empty(); }));

    const ImagePickerInfo& info = m_recorder->picked[0];
    EXPECT_EQ(std::get<std::string>(info.at(infoKey::mediaType)), type::movie);
    auto url = std::get<platform::URL>(info.at(infoKey::mediaURL));
    std::filesystem::path copy = url.path();
    EXPECT_EQ(copy.parent_path(), platform::AppContainer::tmp());
    // The copy goes into the temporary container with an upper-case .MOV extension.
    EXPECT_EQ(copy.extension(), ".MOV");
    // The copy is at the picker's quality (low: 640 on the longer side would not enlarge 320x240).
    auto found = lumaro::testing::probeVideo(copy);
    EXPECT_EQ(found.videoCodec, "h264");
    EXPECT_EQ(found.width, 320);
    // The library's own file is untouched.
    EXPECT_NE(copy, picker->assets()[0]->filePath());
    EXPECT_TRUE(std::filesystem::exists(picker->assets()[0]->filePath()));
}

TEST_F(MediaScreensTest, AnEmptyLibraryShowsSoAndCancelStillWorks) {
    auto picker = present({ std::string(type::image) }, false);
    EXPECT_TRUE(picker->assets().empty());
    EXPECT_TRUE(m_driver.isTextShown("No Photos or Videos"));
    // The library is empty, so index 0 is out of range.
    picker->pickAsset(0);  // out of range: nothing
    EXPECT_TRUE(m_recorder->picked.empty());
    // A direct cancel is reported once, just like the Cancel button.
    picker->cancel();
    EXPECT_EQ(m_recorder->cancels, 1);
}

}  // namespace media_screens
