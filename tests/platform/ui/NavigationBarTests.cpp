/*
 * Checks that a navigation bar turns the top NavigationItem's title and bar button items into
 * views laid out across its width, and that it scales item images to fit its height. It also
 * covers tints that come from the bar or from the item, back button titles taken from the item
 * below, and appearance objects that override the bar's own tint and title settings. Each test
 * builds a bar, pushes or sets items, and calls layoutIfNeeded before it reads titleLabel,
 * viewForItem or backButton. Changes made later to an item, such as setEnabled or setTitle, show
 * up only after another layout pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationBarAppearance.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::BarButtonItem;
using platform::BarButtonItemStyle;
using platform::Button;
using platform::Color;
using platform::NavigationBar;
using platform::NavigationItem;

TEST(NavigationBar, ShowsTheTopItemsTitleAndItems) {
    // The bar is 390 wide, so a centred title has its midX at 195.
    auto bar = NavigationBar::create({ 0, 0, 390, 44 });
    auto item = NavigationItem::create("Add Details");
    int sends = 0;
    auto send = BarButtonItem::create("Send", BarButtonItemStyle::done, [&](BarButtonItem&) { ++sends; });
    // The custom view starts at x −15 and 40 high. Layout moves it to the margin, and it sits at y
    // 2 because (44 − 40) / 2 = 2 in a 44-high bar.
    auto custom = platform::View::create({ -15, 0, 50, 40 });
    item->setRightBarButtonItem(send);
    item->setLeftBarButtonItem(BarButtonItem::createWithCustomView(custom));
    bar->pushItem(item);
    bar->layoutIfNeeded();

    EXPECT_EQ(bar->titleLabel()->text(), "Add Details");
    EXPECT_NEAR(bar->titleLabel()->frame().midX(), 195, 1.0);
    auto sendView = std::dynamic_pointer_cast<Button>(bar->viewForItem(send));
    ASSERT_TRUE(sendView);
    EXPECT_EQ(sendView->currentTitle(), "Send");
    // The right item's view ends one margin in from the bar's right edge.
    EXPECT_NEAR(sendView->frame().maxX(), 390 - NavigationBar::margin, 0.5);
    EXPECT_EQ(bar->viewForItem(item->leftBarButtonItem())->frame(),
              (platform::Rect { NavigationBar::margin, 2, 50, 40 }));
    EXPECT_TRUE(custom->isDescendantOfView(bar.get()));
    EXPECT_FALSE(bar->backButton()) << "nothing below the only item";

    // Tapping the button runs the item's action once.
    sendView->sendActions(platform::ControlEvent::touchUpInside);
    EXPECT_EQ(sends, 1);
    // After the next layout, a disabled item's view is either not interactive or a disabled
    // button.
    send->setEnabled(false);
    bar->layoutIfNeeded();
    EXPECT_FALSE(bar->viewForItem(send)->isUserInteractionEnabled() &&
                 std::dynamic_pointer_cast<Button>(bar->viewForItem(send))->isEnabled());

    // The new title reaches the label only after the next layout pass.
    item->setTitle("Renamed");
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->titleLabel()->text(), "Renamed");
}

namespace {

// Draws a white image of the given size, so only its dimensions matter to the tests.
std::shared_ptr<platform::Image> whiteImage(platform::Size size) {
    auto context = platform::ImageContext::begin(size, false, 1);
    context->context().fillRect({ { 0, 0 }, size }, Color::whiteColor());
    return context->image();
}

}  // namespace

TEST(NavigationBar, ItemImagesKeepTheirShapeCentredAndFitTheBar) {
    struct Case {
        platform::Size image;
        platform::Size shown;
    };
    // The 90×90 image shrinks to a square at the maximum height. The 120×40 image keeps its 3:1
    // shape, so its 84 width matches a maximum height of 28. Images already under the limit stay
    // at their size.
    const Case cases[] = {
        { { 90, 90 }, { NavigationBar::itemImageMaxHeight, NavigationBar::itemImageMaxHeight } },
        { { 120, 40 }, { 84, NavigationBar::itemImageMaxHeight } },
        { { 20, 20 }, { 20, 20 } },  // small images keep their size
    };
    for (const auto& c : cases) {
        // The bar is NavigationBar::height tall, so centring is checked against half of that
        // height.
        auto bar = NavigationBar::create({ 0, 0, 390, NavigationBar::height });
        auto item = NavigationItem::create("Board");
        auto left = BarButtonItem::create(whiteImage(c.image));
        auto right = BarButtonItem::create(whiteImage(c.image));
        item->setLeftBarButtonItem(left);
        item->setRightBarButtonItems({ right });
        bar->pushItem(item);
        bar->layoutIfNeeded();
        for (const auto& shown : { left, right }) {
            auto button = std::dynamic_pointer_cast<Button>(bar->viewForItem(shown));
            ASSERT_TRUE(button);
            // The button is laid out on its own so that its image view frame is current.
            button->layoutIfNeeded();
            // The frame is converted into bar coordinates, so midY can be compared with the bar's
            // half height.
            const auto frame = button->convertRectTo(button->imageView()->frame(), bar.get());
            EXPECT_NEAR(frame.width(), c.shown.width, 0.5) << c.image.width << "x" << c.image.height;
            EXPECT_NEAR(frame.height(), c.shown.height, 0.5) << c.image.width << "x" << c.image.height;
            EXPECT_NEAR(frame.midY(), NavigationBar::height / 2, 0.5) << "centred";
        }
    }
}

TEST(NavigationBar, ItemTintsFollowTheBarOrTheirOwn) {
    auto bar = NavigationBar::create();
    // This tint reaches items that do not set one of their own, such as the Mute title.
    bar->setTintColor(Color::rgba(0.1, 1.0, 0.1, 1.0));
    auto item = NavigationItem::create();
    auto mute = BarButtonItem::create(std::string("Mute"));
    auto white =
        BarButtonItem::createWithCustomView(platform::ImageView::create(platform::Rect { 0, 0, 30, 30 }));
    // The item's own tint wins over the bar's tint.
    white->setTintColor(Color::whiteColor());
    item->setLeftBarButtonItem(mute);
    item->setRightBarButtonItem(white);
    bar->setItems({ item });
    bar->layoutIfNeeded();
    auto muteButton = std::dynamic_pointer_cast<Button>(bar->viewForItem(mute));
    EXPECT_EQ(muteButton->currentTitleColor(), Color::rgba(0.1, 1.0, 0.1, 1.0));
    auto imageView = std::dynamic_pointer_cast<platform::ImageView>(white->customView());
    EXPECT_EQ(imageView->tintColor(), Color::whiteColor()) << "the item's tint reaches its custom view";
}

TEST(NavigationBar, BackButtonTitleAndHandler) {
    struct Case {
        const char* what;
        std::string belowTitle;
        bool backItem;
        const char* expected;
    };
    // The back title comes first from the back item of the item below, then from that item's
    // title, and falls back to "Back" when the title is empty.
    const Case cases[] = {
        { "previous title", "Menu", false, "Menu" },
        { "untitled previous item", "", false, "Back" },
        { "back item of the previous item", "Menu", true, "Home" },
    };
    for (const auto& c : cases) {
        auto bar = NavigationBar::create();
        auto below = NavigationItem::create(c.belowTitle);
        if (c.backItem) {
            below->setBackBarButtonItem(BarButtonItem::create(std::string("Home")));
        }
        // Two items are set, so the top one gets a back button.
        bar->setItems({ below, NavigationItem::create("Board") });
        bar->layoutIfNeeded();
        ASSERT_TRUE(bar->backButton()) << c.what;
        EXPECT_EQ(bar->backButton()->currentTitle(), c.expected) << c.what;
    }

    auto bar = NavigationBar::create();
    bar->setItems({ NavigationItem::create("Menu"), NavigationItem::create("Board") });
    bar->layoutIfNeeded();
    int backs = 0;
    // While a handler is set, a tap calls it and the bar leaves its items alone.
    bar->setOnBackTapped([&] { ++backs; });
    bar->backButton()->sendActions(platform::ControlEvent::touchUpInside);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(bar->items().size(), 2U) << "the handler decides";
    // Clearing the handler with an empty function brings back the bar's own pop on tap.
    bar->setOnBackTapped({});
    bar->backButton()->sendActions(platform::ControlEvent::touchUpInside);
    EXPECT_EQ(bar->items().size(), 1U) << "without a handler the bar pops itself";
    // After the pop only Menu is left, so layout removes the back button and shows Menu as the
    // title.
    bar->layoutIfNeeded();
    EXPECT_FALSE(bar->backButton());
    EXPECT_EQ(bar->titleLabel()->text(), "Menu");
}

TEST(NavigationBar, AppearanceOverridesBarTintAndTitleAttributes) {
    const Color theme = Color::rgba(0.2, 0.4, 0.8, 1);
    auto bar = NavigationBar::create();
    bar->setItems({ NavigationItem::create("Annotate") });
    // Before any appearance is set, the bar resolves its colours from the bar tint and the title
    // attributes.
    bar->setTranslucent(false);
    bar->setBarTintColor(Color::redColor());
    bar->setTitleTextAttributes({ Color::whiteColor(), std::nullopt });
    EXPECT_EQ(bar->resolvedBarBackgroundColor(), Color::redColor());
    EXPECT_EQ(bar->resolvedTitleColor(), Color::whiteColor());

    platform::NavigationBarAppearance appearance;
    // An opaque configuration with no colour set resolves to a white background.
    appearance.configureWithOpaqueBackground();
    EXPECT_EQ(appearance.resolvedBackgroundColor(), Color::whiteColor());
    appearance.setBackgroundColor(theme);
    appearance.setTitleTextAttributes({ Color::yellowColor(), platform::Font::systemFont(20) });
    // Both appearances get the same object, so the result does not depend on which one the bar
    // resolves.
    bar->setStandardAppearance(appearance);
    bar->setScrollEdgeAppearance(appearance);
    EXPECT_EQ(bar->resolvedBarBackgroundColor(), theme);
    EXPECT_EQ(bar->resolvedTitleColor(), Color::yellowColor());
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->titleLabel()->textColor(), Color::yellowColor());
    EXPECT_EQ(bar->titleLabel()->font().pointSize(), 20);
    // The 20 point title font does not change the bar's fitted height of 44.
    EXPECT_EQ(bar->sizeThatFits({ 390, 0 }).height, 44);
}
