/*
 * Tests for the share sheet. They check which activities it offers for a given set of items and
 * exclusions, and that its buttons show the same list in the same order followed by Cancel. They
 * also check what save-to-file, copy, open-link and cancel do and what each reports to the
 * completion handler. Finally, they check whether the sheet presents at full screen width or as a
 * popover anchored at a source rectangle. The helpers build the shared two-item list, the
 * thirteen-type exclusion list, a shown window to present from and a file reader. Each test makes
 * its own sheets, so exclusions and handlers never carry over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/Pasteboard.h"
#include "platform/host/URLOpener.h"
#include "platform/system/ActivityType.h"
#include "platform/system/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::ActivityItem;
using platform::ActivityViewController;
using platform::URL;
namespace ActivityType = platform::ActivityType;

namespace {

// The newline and the quotes are part of the text, and the save and copy tests expect it written
// exactly as it is here, ahead of the URL.
constexpr const char* kShareText = "hey,\nUse this super cool \"Lumaro\" game.";

// The order is text first, then the web URL; the saved file and the pasteboard list the items in
// this order.
std::vector<ActivityItem> shareItems() {
    return { std::string(kShareText), *URL::parse("https://store.example.com/lookup?bundleId=123") };
}

// The thirteen kinds the game's menu excludes.
std::vector<std::string> gameExclusions() {
    // Leaves saveToFile and openLink allowed, so with shareItems() the sheet offers exactly those
    // two, in that order.
    return {
        ActivityType::postToTwitter,
        ActivityType::postToFacebook,
        ActivityType::postToWeibo,
        ActivityType::message,
        ActivityType::mail,
        ActivityType::print,
        ActivityType::copyToPasteboard,
        ActivityType::assignToContact,
        ActivityType::saveToCameraRoll,
        ActivityType::addToReadingList,
        ActivityType::postToFlickr,
        ActivityType::postToVimeo,
        ActivityType::postToTencentWeibo,
    };
}

// Records one call of the completion handler: the activity type (empty when cancelled), whether it
// completed, and any error text.
struct Outcome {
    std::optional<std::string> type;
    bool completed { false };
    std::optional<std::string> error;
};

// A window with a root view controller to present from.
struct Presenter {
    // The window is made key and visible so that presenting from root shows the sheet, which the
    // tests confirm through presentedViewController().
    std::shared_ptr<platform::Window> window = platform::Window::create();
    std::shared_ptr<platform::ViewController> root = platform::ViewController::create();
    Presenter() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
};

// Reads the file in binary so line endings are compared byte for byte; a file that cannot be
// opened reads as an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Offers, in the fixed order copy, save, open, every type that is not excluded and that the items
// support. Text alone gives no openLink, a file URL is not taken as a link to open, and no items
// give nothing.
TEST(ActivityViewController, OffersOnlyWhatIsNotExcludedAndFitsTheItems) {
    struct Case {
        const char* name;
        std::vector<ActivityItem> items;
        std::vector<std::string> excluded;
        std::vector<std::string> offered;
    };
    // EXPECT_EQ on vectors compares order as well as content, so each offered list states the
    // order the sheet must use.
    const std::vector<Case> cases {
        { "nothing excluded",
          shareItems(),
          {},
          { ActivityType::copyToPasteboard, ActivityType::saveToFile, ActivityType::openLink } },
        { "the game's exclusions",
          shareItems(),
          gameExclusions(),
          { ActivityType::saveToFile, ActivityType::openLink } },
        { "everything excluded",
          shareItems(),
          { ActivityType::copyToPasteboard, ActivityType::saveToFile, ActivityType::openLink },
          {} },
        { "text only: no link to open",
          { std::string("just text") },
          {},
          { ActivityType::copyToPasteboard, ActivityType::saveToFile } },
        { "a file URL is no web link",
          { *URL::parse("file:///tmp/x") },
          { ActivityType::copyToPasteboard },
          { ActivityType::saveToFile } },
        { "no items", {}, {}, {} },
    };
    for (const auto& c : cases) {
        // Labels any failure with the case name, since all the cases share these assertions.
        SCOPED_TRACE(c.name);
        // A new sheet for each case, so the previous case's exclusions cannot leak into this one.
        auto sheet = ActivityViewController::create(c.items);
        sheet->setExcludedActivityTypes(c.excluded);
        EXPECT_EQ(sheet->availableActivityTypes(), c.offered);
        // The sheet lists the same, then "Cancel".
        sheet->loadViewIfNeeded();
        // An ASSERT here returns from the whole test, skipping later cases, but it keeps the
        // indexing below inside the button list.
        ASSERT_EQ(sheet->entryButtons().size(), c.offered.size() + 1);
        for (std::size_t i = 0; i < c.offered.size(); ++i) {
            // Compared with titleForActivityType rather than fixed text, so this checks the
            // mapping and the order, not the wording.
            EXPECT_EQ(sheet->entryButtons()[i]->currentTitle(), sheet->titleForActivityType(c.offered[i]));
        }
        EXPECT_EQ(sheet->entryButtons().back()->currentTitle(), "Cancel");
        // An excluded activity cannot be performed either.
        for (const auto& excluded : c.excluded) {
            // In the cases with nothing excluded this loop does not run; otherwise every excluded
            // type must be refused.
            EXPECT_FALSE(sheet->performActivity(excluded));
        }
    }
    // The identifiers are the names with a "platform.activity." prefix.
    EXPECT_STREQ(ActivityType::postToTwitter, "platform.activity.PostToTwitter");
    EXPECT_STREQ(ActivityType::copyToPasteboard, "platform.activity.CopyToPasteboard");
}

// Saves through a real tap on the on-screen button, as a user would. The sheet must then write a
// .txt file in documents, dismiss itself and report a single completed saveToFile.
TEST(ActivityViewController, SaveToFileWritesTheItemsLineByLineAndDismisses) {
    Presenter presenter;
    auto sheet = ActivityViewController::create(shareItems());
    sheet->setExcludedActivityTypes(gameExclusions());
    std::vector<Outcome> outcomes;
    sheet->setCompletionWithItemsHandler(
        [&outcomes](std::optional<std::string> type, bool completed, std::optional<std::string> error) {
            outcomes.push_back({ std::move(type), completed, std::move(error) });
        });
    presenter.root->present(sheet, false);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(presenter.root->presentedViewController(), sheet);

    // Choosing the entry on the screen, as the user does.
    auto save = sheet->entryButtons().front();
    // With the game's exclusions, Save to File is the first entry and Open Link the second.
    ASSERT_EQ(save->currentTitle(), "Save to File");
    // Bounds converted with a null target, then mapped through the window's screen transform, give
    // the screen point of the button's centre to tap.
    platform::Rect frame = save->convertRectTo(save->bounds(), nullptr);
    ui_test::tap(save->window()->transformToScreen().apply({ frame.midX(), frame.midY() }));
    // One second of run loop lets the tap's action and the dismissal run.
    platform::RunLoop::main().advance(1);

    ASSERT_TRUE(sheet->savedFile().has_value());
    EXPECT_EQ(sheet->savedFile()->parent_path(), platform::AppContainer::documents());
    EXPECT_EQ(sheet->savedFile()->extension(), ".txt");
    // Each item ends with its own newline: the text, a newline, the URL, a newline.
    EXPECT_EQ(readFile(*sheet->savedFile()),
              std::string(kShareText) + "\nhttps://store.example.com/lookup?bundleId=123\n");
    EXPECT_EQ(presenter.root->presentedViewController(), nullptr);
    // Exactly one report, even though saving both writes a file and dismisses the sheet.
    ASSERT_EQ(outcomes.size(), 1U);
    EXPECT_EQ(outcomes[0].type, std::string(ActivityType::saveToFile));
    EXPECT_TRUE(outcomes[0].completed);
    EXPECT_FALSE(outcomes[0].error.has_value());
}

// Performs the activities directly, with no presentation, and checks their effects and the order
// of their reports.
TEST(ActivityViewController, CopyOpenLinkAndCancel) {
    // Installs an opener that reports success for any arguments; it is reset at the end of the
    // test.
    platform::URLOpener::install([](const std::vector<std::string>&) { return true; });
    std::vector<Outcome> outcomes;
    // One recorder shared by all three sheets, so outcomes holds their reports in the order the
    // calls were made.
    auto record = [&outcomes](std::optional<std::string> type, bool completed,
                              std::optional<std::string> error) {
        outcomes.push_back({ std::move(type), completed, std::move(error) });
    };

    auto copy = ActivityViewController::create(shareItems());
    copy->setCompletionWithItemsHandler(record);
    EXPECT_TRUE(copy->performActivity(ActivityType::copyToPasteboard));
    // The pasteboard gets the items joined by a newline, with no trailing newline, unlike the
    // saved file.
    EXPECT_EQ(platform::Pasteboard::general().string(),
              std::string(kShareText) + "\nhttps://store.example.com/lookup?bundleId=123");

    auto open = ActivityViewController::create(shareItems());
    open->setCompletionWithItemsHandler(record);
    EXPECT_TRUE(open->performActivity(ActivityType::openLink));
    EXPECT_EQ(platform::Application::shared().openedURLs().back(),
              "https://store.example.com/lookup?bundleId=123");

    auto cancelled = ActivityViewController::create(shareItems());
    cancelled->setCompletionWithItemsHandler(record);
    cancelled->cancel();
    // The second cancel adds no report, so the total stays at three.
    cancelled->cancel();  // reported once

    ASSERT_EQ(outcomes.size(), 3U);
    EXPECT_EQ(outcomes[0].type, std::string(ActivityType::copyToPasteboard));
    EXPECT_TRUE(outcomes[0].completed);
    EXPECT_EQ(outcomes[1].type, std::string(ActivityType::openLink));
    EXPECT_TRUE(outcomes[1].completed);
    // A cancel reports no type and completed false.
    EXPECT_FALSE(outcomes[2].type.has_value());
    EXPECT_FALSE(outcomes[2].completed);
    platform::URLOpener::resetForTesting();
}

// With no device profile set, as on a phone, there is no popover, and the presented view spans the
// full screen width.
TEST(ActivityViewController, PhoneShowsASheetWithoutPopover) {
    Presenter presenter;
    auto sheet = ActivityViewController::create(shareItems());
    EXPECT_EQ(sheet->popoverPresentationController(), nullptr);
    presenter.root->present(sheet, false);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(presenter.root->presentedViewController(), sheet);
    platform::Rect frame = sheet->view()->convertRectTo(sheet->view()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(frame.width(), platform::Screen::main().bounds().width());
}

// Under the "ipad" profile the sheet has a popover controller before it is presented, so the
// anchor can be set first.
TEST(ActivityViewController, PadShowsAPopoverAnchoredAtTheSourceRectangle) {
    auto pad = platform::DeviceProfile::named("ipad");
    ASSERT_TRUE(pad.has_value());
    platform::DeviceProfile::setCurrent(*pad);
    Presenter presenter;
    auto menuView = presenter.root->view();
    platform::Rect menuFrame = menuView->frame();

    auto sheet = ActivityViewController::create(shareItems());
    sheet->setExcludedActivityTypes(gameExclusions());
    auto popover = sheet->popoverPresentationController();
    ASSERT_NE(popover, nullptr);
    // As the game's menu anchors it: a 1 x 1 rectangle at the top centre of its view.
    platform::Rect source { menuFrame.width() / 2, menuFrame.y(), 1, 1 };
    popover->setSourceView(menuView);
    popover->setSourceRect(source);
    presenter.root->present(sheet, false);
    platform::RunLoop::main().runUntilIdle();

    ASSERT_EQ(presenter.root->presentedViewController(), sheet);
    auto anchor = popover->anchorRect();
    ASSERT_TRUE(anchor.has_value());
    // The anchor is kept in window coordinates, converted from the source view.
    EXPECT_EQ(*anchor, menuView->convertRectTo(source, nullptr));
    // The bubble stands below the anchor, centred on it, at the sheet's size.
    EXPECT_EQ(popover->arrowDirection(), platform::PopoverArrowDirection::up);
    platform::Rect bubble = sheet->view()->convertRectTo(sheet->view()->bounds(), nullptr);
    // The bubble's top is at or below the anchor's bottom, its centre is within one point of the
    // anchor's centre, and its width is the sheet's preferred width.
    EXPECT_GE(bubble.minY(), anchor->maxY());
    EXPECT_NEAR(bubble.midX(), anchor->midX(), 1);
    EXPECT_DOUBLE_EQ(bubble.width(), sheet->preferredContentSize().width);
}
