// The board as drawn on a short phone and on a pad: round and square things keep their shape while
// the board fills the screen, and the bar's images are not stretched.
#include "GameTestSupport.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SamePixels.h"

namespace lumaro::testing {
namespace {

using BoardPicture = GameTest;

TEST_F(BoardPicture, RoundButtonsCardsAndBarImagesKeepTheirShapeOnEveryScreen) {
    struct Case {
        const char* profile;
        int divisor;  // the golden picture is the screen at this fraction of its pixels
    };
    for (const Case& c : { Case { "iphone-se", 2 }, Case { "ipad", 4 } }) {
        SCOPED_TRACE(c.profile);
        launch(c.profile);
        orderedDeal();
        auto board = pushBoard();
        settle(1);
        const auto screen = platform::Screen::main().bounds();

        auto music = board->musicButton.lock();
        ASSERT_TRUE(music);
        EXPECT_NEAR(music->frame().width(), music->frame().height(), 0.01) << "the music button stays round";
        double left = screen.width();
        double right = 0;
        for (int slot = 0; slot < GameViewController::cardCount; ++slot) {
            const auto frame = board->cardAt(slot)->frame();
            EXPECT_NEAR(frame.width() / frame.height(), 80.0 / 107, 0.005) << "card " << slot;
            left = std::min(left, frame.minX());
            right = std::max(right, frame.maxX());
        }
        EXPECT_LT(left, screen.width() * 0.15) << "the cards still spread over the screen";
        EXPECT_GT(right, screen.width() * 0.85);

        auto bar = board->bottomToolbar.lock();
        ASSERT_TRUE(bar && bar->topItem());
        bar->layoutIfNeeded();
        auto items = bar->topItem()->leftBarButtonItems();
        const auto& rightItems = bar->topItem()->rightBarButtonItems();
        items.insert(items.end(), rightItems.begin(), rightItems.end());
        ASSERT_EQ(items.size(), 2U);
        for (const auto& item : items) {
            auto button = std::dynamic_pointer_cast<platform::Button>(bar->viewForItem(item));
            ASSERT_TRUE(button);
            const auto image = button->imageView()->frame();
            EXPECT_NEAR(image.width(), image.height(), 0.01) << "a square image stays square in the bar";
            EXPECT_LE(image.height(), platform::NavigationBar::itemImageMaxHeight);
        }

        auto picture = platform::Application::shared().snapshotScreen();
        ASSERT_TRUE(picture);
        expectMatchesGolden(*scaledDown(*picture, c.divisor),
                            std::filesystem::path(LUMARO_SOURCE_DIR) / "tests/game/golden" /
                                (std::string("board-") + c.profile + ".png"));
        navigation()->popToRootViewControllerAnimated(false);
        settle(1);
    }
}

TEST_F(BoardPicture, FramesAreTheSamePixelsWhetherImagesAreCopiedByThePlatformOrByCairo) {
    // Two renderers of one window, one drawing images with the platform's own pixel loops, the other
    // with cairo alone, and a plain drawing of every view: the whole board, then the frames of a card
    // turning over and of a found pair.
    orderedDeal();
    auto board = pushBoard();
    settle(1);
    const auto window = delegate->window();
    platform::Renderer direct(window);
    platform::Renderer composited(window);
    auto compare = [&](const char* moment) {
        SCOPED_TRACE(moment);
        window->setNeedsDisplay();
        ASSERT_TRUE(direct.render());
        platform::GraphicsContext::setDirectPixelCopies(false);
        window->setNeedsDisplay();
        const bool drawn = composited.render();
        platform::GraphicsContext::setDirectPixelCopies(true);
        ASSERT_TRUE(drawn);
        EXPECT_TRUE(samePixels(*direct.image(), *composited.image()));
        // And what the renderer leaves out (under the cards) changes nothing: a drawing of every view.
        auto full = platform::ImageContext::begin(window->bounds().size, false, direct.image()->scale());
        platform::Renderer::drawPlaced(full->context(), *window);
        EXPECT_TRUE(samePixels(*direct.image(), *full->image()));
    };
    compare("the board dealt");
    tap(*board, 0);
    platform::RunLoop::main().advance(0.1);
    compare("a card turning over");
    tap(*board, 1);
    settle(1);
    compare("a pair found");
}

}  // namespace
}  // namespace lumaro::testing
