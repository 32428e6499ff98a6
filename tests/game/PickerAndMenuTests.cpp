// The style picker's carousel, the menu's buttons and the device idioms.
#include "GameTestSupport.h"
#include "game/DeviceIdiom.h"
#include "game/MenuViewController.h"
#include "game/PaginationNewViewController.h"
#include "platform/automation/ScriptRunner.h"
#include "platform/system/ActivityType.h"
#include "platform/system/ActivityViewController.h"
#include "platform/ui/PagerView.h"
#include "platform/ui/PopoverPresentationController.h"

namespace lumaro::testing {
namespace {

using platform::UserInterfaceIdiom;

// Width is 240, which is 0.6 of 400, in every case. Height takes 0.6 of 700 (420) only for a phone
// whose native height is 2688, and 2688.7 also counts. Other phones, and other idioms at 2688, get
// 0.8 (560).
TEST(PickerLayout, ItemSizeFollowsTheIdiomAndThe2688PixelPhone) {
    struct Case {
        UserInterfaceIdiom idiom;
        double nativeHeight;
        double heightFraction;
    };
    for (const Case& c :
         { Case { UserInterfaceIdiom::Phone, 2688, 0.6 }, Case { UserInterfaceIdiom::Phone, 2688.7, 0.6 },
           Case { UserInterfaceIdiom::Phone, 2532, 0.8 }, Case { UserInterfaceIdiom::Pad, 2688, 0.8 },
           Case { UserInterfaceIdiom::Unspecified, 2688, 0.8 } }) {
        auto size = PaginationNewViewController::itemSize({ 400, 700 }, c.idiom, c.nativeHeight);
        EXPECT_DOUBLE_EQ(size.width, 240);
        EXPECT_DOUBLE_EQ(size.height, 700 * c.heightFraction);
    }
}

// This runs without the fixture, changing only the idiom of the current profile. The Unspecified
// idiom counts as not a pad.
TEST(Idioms, OnlyThePadIdiomGetsThePadFiles) {
    for (auto [idiom, pad] :
         { std::pair { UserInterfaceIdiom::Phone, false }, std::pair { UserInterfaceIdiom::Pad, true },
           std::pair { UserInterfaceIdiom::Unspecified, false } }) {
        platform::DeviceProfile::update([chosen = idiom](platform::DeviceProfile& p) { p.idiom = chosen; });
        EXPECT_EQ(isPad(), pad);
    }
}

class Picker : public GameTest {};

// Each profile relaunches the game. Picking item 4 opens a board with selectGame 4, and its first
// card is GameType5.0, so the image number is the index plus one. Cancelling the picker returns to
// the same menu instance.
TEST_F(Picker, ShowsEightStylesWithoutWrappingAndOpensTheBoardOfTheSelected) {
    for (const char* profile : { "iphone", "ipad" }) {
        SCOPED_TRACE(profile);
        launch(profile);
        auto menu = delegate->homeController();
        menu->singlePlayerGame(*platform::Button::create());
        settle(1);
        auto picker =
            std::dynamic_pointer_cast<PaginationNewViewController>(navigation()->topViewController());
        ASSERT_TRUE(picker);
        auto pager = picker->pagerView();
        pager->layoutIfNeeded();
        EXPECT_EQ(pager->numberOfItems(), 8);
        EXPECT_FALSE(pager->isInfinite());
        picker->didSelectItemAt(*pager, 4);
        settle(1);
        auto board = std::dynamic_pointer_cast<GameViewController>(navigation()->topViewController());
        ASSERT_TRUE(board);
        EXPECT_EQ(board->selectGame(), 4);
        EXPECT_EQ(board->cards()[0], platform::Image::named("GameType5.0"));
        navigation()->popViewControllerAnimated(false);
        settle(1);
        picker->cancelButton(*platform::Button::create());
        settle(1);
        EXPECT_EQ(navigation()->topViewController(), menu);
    }
}

// A single mute press on the board leaves both the menu's music and sound buttons selected once
// the menu shows again.
TEST_F(Picker, TheMenuButtonsFollowTheSettingsWhenTheMenuShowsAgain) {
    auto menu = delegate->homeController();
    auto board = pushBoard();
    board->muteButton.lock()->performAction();
    navigation()->popViewControllerAnimated(false);
    settle(1);
    EXPECT_TRUE(menu->musicButton.lock()->isSelected());
    EXPECT_TRUE(menu->soundButton.lock()->isSelected());
}

TEST_F(Picker, TheShareSheetCarriesTheTextAndTheLinkExcludesThirteenKindsAndAnchorsOnPads) {
    for (const char* profile : { "iphone", "ipad" }) {
        SCOPED_TRACE(profile);
        launch(profile);
        auto menu = delegate->homeController();
        menu->shareButtonAction(*platform::Button::create());
        settle(1);
        auto sheet = std::dynamic_pointer_cast<platform::ActivityViewController>(
            navigation()->presentedViewController());
        ASSERT_TRUE(sheet);
        // Item 0 is the message text and item 1 the store link.
        ASSERT_EQ(sheet->activityItems().size(), 2U);
        EXPECT_EQ(
            std::get<std::string>(sheet->activityItems()[0]),
            "hey,\nUse this super cool \"Lumaro\" game in iTunes, where you need to remember pattern icon "
            "and "
            "find same pattern to match.There total 8 pattern to match. Try to play and get best score!");
        EXPECT_EQ(platform::activityItemText(sheet->activityItems()[1]),
                  "https://apps.lumaro.example/lookup?bundleId=1470000001");
        namespace type = platform::ActivityType;
        const std::vector<std::string> excluded { type::postToTwitter,
                                                  type::postToFacebook,
                                                  type::postToWeibo,
                                                  type::message,
                                                  type::mail,
                                                  type::print,
                                                  type::copyToPasteboard,
                                                  type::assignToContact,
                                                  type::saveToCameraRoll,
                                                  type::addToReadingList,
                                                  type::postToFlickr,
                                                  type::postToVimeo,
                                                  type::postToTencentWeibo };
        // The comparison is of vectors, so the order of the thirteen types matters as well as the
        // set.
        EXPECT_EQ(sheet->excludedActivityTypes(), excluded);
        if (std::string(profile) == "ipad") {
            auto popover = sheet->popoverPresentationController();
            ASSERT_TRUE(popover);
            EXPECT_EQ(popover->sourceView(), menu->view());
            const auto frame = menu->view()->frame();
            // The anchor is a 1×1 rect at the top middle of the menu's view. For a frame 768 wide
            // starting at y 0, that is x 384, y 0.
            EXPECT_EQ(popover->sourceRect(), (platform::Rect { frame.width() / 2, frame.minY(), 1, 1 }));
        } else {
            EXPECT_NE(sheet->modalPresentationStyle(), platform::ModalPresentationStyle::popover);
        }
        // The sheet is dismissed so the next profile's launch starts with nothing presented.
        sheet->cancel();
        settle(1);
    }
}

TEST_F(Picker, TheRatingButtonOpensTheGamesReviewPageInTheStore) {
    delegate->homeController()->irateButtonAction(*platform::Button::create());
    settle();
    // The last URL opened is checked, so earlier opens do not matter.
    ASSERT_FALSE(platform::Application::shared().openedURLs().empty());
    EXPECT_EQ(platform::Application::shared().openedURLs().back(),
              "https://apps.lumaro.example/app/id1470000001?action=write-review");
}

TEST_F(Picker, TheHeadlessDemoPlaysAWholeGameAndTheScreenListsIt) {
    // A fixed seed gives a deal the script's taps can finish. The script runs in its own folder
    // under the test temp directory.
    platform::Random::seed(7);
    platform::ScriptRunner runner(std::filesystem::path(::testing::TempDir()) / "lumaro-demo");
    auto outcome = runner.runFile(std::filesystem::path(LUMARO_SOURCE_DIR) / "tools/demo/play-one-game.txt");
    EXPECT_EQ(outcome.exitStatus, platform::ScriptRunner::kSucceeded) << outcome.message;
    auto entries = HighScoreFile::read();
    ASSERT_TRUE(entries);
    ASSERT_FALSE(entries->empty());
    EXPECT_EQ(entries->back().turns, "8");
    // The screen the demo ends on must show the date of the entry just written.
    EXPECT_TRUE(runner.driver().isTextShown(entries->back().date));
}

}  // namespace
}  // namespace lumaro::testing
