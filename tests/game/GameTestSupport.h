#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/AppDelegate.h"
#include "game/DeviceIdiom.h"
#include "game/GameClasses.h"
#include "game/GameViewController.h"
#include "game/HighScoreFile.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/StoreReviewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibViewController.h"
#include "platform/ui/Window.h"

namespace lumaro::testing {

// Launches the game in-process (window, navigation controller, menu) on a device profile, with the
// application folder as the main bundle, the process-wide settings reset and no high-score file.
class GameTest : public ::testing::Test {
public:
    void SetUp() override { launch("iphone"); }

    void launch(const std::string& profile) {
        platform::Bundle::setMainBundlePath(LUMARO_APP_DIR);
        platform::DeviceProfile::setCurrent(*platform::DeviceProfile::named(profile));
        registerGameClasses();
        AppDelegate::resetForTesting();
        GameViewController::resetForTesting();
        platform::StoreReviewController::resetForTesting();
        platform::Random::setSource(nullptr);
        std::filesystem::remove(HighScoreFile::path());
        delegate = AppDelegate::create();
        ASSERT_TRUE(delegate->didFinishLaunching(platform::Application::shared()));
        settle();
    }

    void TearDown() override {
        platform::Random::setSource(nullptr);
        AppDelegate::resetForTesting();
        GameViewController::resetForTesting();
        platform::StoreReviewController::resetForTesting();
    }

    std::shared_ptr<platform::NavigationController> navigation() const {
        return std::dynamic_pointer_cast<platform::NavigationController>(
            delegate->window()->rootViewController());
    }

    // A board of `style` (from the device's interface file) pushed on the stack.
    std::shared_ptr<GameViewController> pushBoard(std::int64_t style = 0) {
        auto board = platform::NibViewController::create<GameViewController>(
            isPad() ? "IpadGameViewController" : "GameViewController");
        EXPECT_TRUE(board) << (board.error ? board.error->description() : "");
        board.value->setSelectGame(style);
        navigation()->pushViewController(board.value, false);
        settle();
        return board.value;
    }

    // A deal that puts face f into slots 2f and 2f + 1.
    static void orderedDeal() {
        auto next = std::make_shared<std::uint32_t>(0);
        platform::Random::setSource([next] { return (*next)++; });
    }

    static void tap(GameViewController& board, int slot) {
        auto card = board.cardAt(slot);
        ASSERT_TRUE(card);
        // A disabled or hidden card takes no tap, as with a finger.
        if (card->isEnabled() && !card->isHidden()) {
            card->sendActions(platform::ControlEvent::touchUpInside);
        }
    }

    static void settle(double seconds = 0) {
        auto& loop = platform::RunLoop::main();
        loop.runUntilIdle();
        if (seconds > 0) {
            loop.advance(seconds);
            loop.runUntilIdle();
        }
    }

    // Plays pairs of the ordered deal until `pairs` are found.
    static void findPairs(GameViewController& board, int first, int count) {
        for (int face = first; face < first + count; ++face) {
            tap(board, 2 * face);
            tap(board, 2 * face + 1);
            settle(1);
        }
    }

    std::shared_ptr<platform::AlertController> shownAlert() const {
        return std::dynamic_pointer_cast<platform::AlertController>(navigation()->presentedViewController());
    }

    std::shared_ptr<AppDelegate> delegate;
};

}  // namespace lumaro::testing
