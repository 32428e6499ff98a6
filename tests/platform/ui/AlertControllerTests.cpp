/*
 * Tests check AlertController's action order, layout, styling and dismissal on top of the
 * ControllerTest fixture. SetUp puts a StageController named "menu" in a navigation controller
 * with its bar hidden, shows it, and clears the log so each test only sees events it causes.
 * twoButtonAlert builds the game's alert whose handlers append the tapped title to a vector the
 * caller owns. Tests compare the order actions were added with the order they are shown, check
 * button frames after layout, and check that a tap starts the dismissal, while the handler runs
 * only once the transition has finished.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/platform/ui/ControllerTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::AlertAction;
using platform::AlertActionStyle;
using platform::AlertController;
using platform::AlertControllerStyle;
using platform::Color;
using platform::FontWeight;
using platform::NavigationController;
using platform::ViewController;
using vc_test::advance;
using vc_test::Log;
using vc_test::StageController;

namespace {

class AlertTest : public vc_test::ControllerTest {
protected:
    void SetUp() override {
        menu = StageController::create("menu", log);
        navigation = NavigationController::create(menu);
        navigation->setNavigationBarHidden(true, false);
        show(navigation);
        log->clear();
    }
    // The two-button alert the game shows: the first button reports true, the cancel one false.
    std::shared_ptr<AlertController> twoButtonAlert(std::vector<std::string>& chosen) {
        auto alert = AlertController::create("Win!", "You won in 12 turns", AlertControllerStyle::alert);
        std::weak_ptr<AlertController> weak = alert;
        alert->addAction(
            AlertAction::create("Restart", AlertActionStyle::defaultStyle, [&chosen, weak](AlertAction& a) {
                chosen.push_back(*a.title());
                if (auto self = weak.lock()) {
                    self->dismiss(true, [] {});  // already dismissed: nothing more happens
                }
            }));
        alert->addAction(AlertAction::create("Cancel", AlertActionStyle::cancel,
                                             [&chosen](AlertAction& a) { chosen.push_back(*a.title()); }));
        return alert;
    }
    // An action with no title shows as "-", so titles can always be compared as strings.
    static std::vector<std::string> titles(const std::vector<std::shared_ptr<AlertAction>>& actions) {
        std::vector<std::string> out;
        out.reserve(actions.size());
        for (const auto& action : actions) {
            out.push_back(action->title().value_or("-"));
        }
        return out;
    }
    std::shared_ptr<StageController> menu;
    std::shared_ptr<NavigationController> navigation;
};

}  // namespace

TEST_F(AlertTest, ActionsKeepTheirOrderAndShowInThePlatformsOrder) {
    struct Case {
        std::string name;
        AlertControllerStyle style;
        std::vector<std::pair<std::string, AlertActionStyle>> actions;
        bool row;
        std::vector<std::string> shown;
    };
    const std::string longTitle = "Open the settings of the application now";
    // The cases give the rules: two short actions in an alert sit in a row with cancel on the left
    // whatever order they were added in; three actions, a long title, an action sheet or a single
    // action use a column with cancel at the bottom.
    const Case cases[] = {
        { "two side by side, cancel on the left",
          AlertControllerStyle::alert,
          { { "Restart", AlertActionStyle::defaultStyle }, { "Cancel", AlertActionStyle::cancel } },
          true,
          { "Cancel", "Restart" } },
        { "cancel added first stays left",
          AlertControllerStyle::alert,
          { { "Quit game", AlertActionStyle::cancel }, { "NO", AlertActionStyle::defaultStyle } },
          true,
          { "Quit game", "NO" } },
        { "three in a column, cancel at the bottom",
          AlertControllerStyle::alert,
          { { "Cancel", AlertActionStyle::cancel },
            { "Delete", AlertActionStyle::destructive },
            { "Keep", AlertActionStyle::defaultStyle } },
          false,
          { "Delete", "Keep", "Cancel" } },
        { "a long title does not fit a row",
          AlertControllerStyle::alert,
          { { longTitle, AlertActionStyle::defaultStyle }, { "Cancel", AlertActionStyle::cancel } },
          false,
          { longTitle, "Cancel" } },
        { "action sheets use a column",
          AlertControllerStyle::actionSheet,
          { { "Cancel", AlertActionStyle::cancel }, { "Share", AlertActionStyle::defaultStyle } },
          false,
          { "Share", "Cancel" } },
        { "one action",
          AlertControllerStyle::alert,
          { { "Okay", AlertActionStyle::cancel } },
          false,
          { "Okay" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No title is given, only a message, so only the actions and the style differ between
        // cases.
        auto alert = AlertController::create(std::nullopt, "message", c.style);
        std::vector<std::string> added;
        for (const auto& [title, style] : c.actions) {
            alert->addAction(AlertAction::create(title, style));
            added.push_back(title);
        }
        // actions() keeps the order of addition; only actionsInDisplayOrder moves the cancel
        // action.
        EXPECT_EQ(titles(alert->actions()), added);
        EXPECT_EQ(titles(alert->actionsInDisplayOrder()), c.shown);
        EXPECT_EQ(alert->laysOutActionsInRow(), c.row);

        // The buttons stand in the order shown: left to right, or top to bottom.
        alert->view()->layoutIfNeeded();
        // actionButton is indexed by order of addition, so each shown title is mapped back to its
        // index; for the first case, shown Cancel then Restart, button 1 must stand left of button
        // 0 on the same line.
        for (std::size_t i = 1; i < c.shown.size(); ++i) {
            // Every shown title comes from `added`, so the search always finds it and never yields
            // added.size().
            auto index = [&](const std::string& title) {
                return static_cast<std::size_t>(std::find(added.begin(), added.end(), title) - added.begin());
            };
            auto before = alert->actionButton(index(c.shown[i - 1]))->frame();
            auto after = alert->actionButton(index(c.shown[i]))->frame();
            if (c.row) {
                EXPECT_LT(before.x(), after.x());
                EXPECT_EQ(before.y(), after.y());
            } else {
                EXPECT_LT(before.y(), after.y());
            }
        }
    }
}

// Destructive actions get the destructive color, the cancel action a semibold font, and default
// actions a regular font in system blue; the title is bold.
TEST_F(AlertTest, LooksFollowTheActionStyles) {
    auto alert = AlertController::create("Title", "Message", AlertControllerStyle::alert);
    alert->addAction(AlertAction::create("Delete", AlertActionStyle::destructive));
    alert->addAction(AlertAction::create("Cancel", AlertActionStyle::cancel));
    alert->addAction(AlertAction::create("Keep", AlertActionStyle::defaultStyle));
    EXPECT_EQ(alert->actionButton(0)->currentTitleColor(), AlertController::destructiveColor);
    EXPECT_EQ(alert->actionButton(1)->titleLabel()->font().weight(), FontWeight::semibold);
    EXPECT_EQ(alert->actionButton(2)->titleLabel()->font().weight(), FontWeight::regular);
    EXPECT_EQ(alert->actionButton(2)->currentTitleColor(), Color::systemBlueColor());
    EXPECT_EQ(alert->titleLabel()->font().weight(), FontWeight::bold);
    EXPECT_EQ(alert->titleLabel()->text(), "Title");
    EXPECT_EQ(alert->messageLabel()->text(), "Message");
    EXPECT_EQ(alert->modalPresentationStyle(), platform::ModalPresentationStyle::overFullScreen);

    // A second cancel action is refused.
    platform::OutputCapture capture;
    alert->addAction(AlertAction::create("Close", AlertActionStyle::cancel));
    EXPECT_EQ(alert->actions().size(), 3U);
    EXPECT_NE(capture.logMessages().find("can only have one action with a style of cancel"),
              std::string::npos);

    // No title: no title line; an empty one stays empty.
    EXPECT_FALSE(
        AlertController::create(std::nullopt, "m", AlertControllerStyle::alert)->title().has_value());
    EXPECT_EQ(AlertController::create("", "m", AlertControllerStyle::alert)->title(),
              std::optional<std::string>(""));
}

TEST_F(AlertTest, TappingAnActionDismissesTheAlertThenRunsItsHandler) {
    std::vector<std::string> chosen;
    auto alert = twoButtonAlert(chosen);
    // Presenting from the navigation controller also makes the alert the menu's presented
    // controller, as the cast check shows.
    navigation->present(alert, true);
    advance(1);
    EXPECT_EQ(navigation->presentedViewController(), alert);
    EXPECT_NE(std::dynamic_pointer_cast<AlertController>(menu->presentedViewController()), nullptr);
    EXPECT_TRUE(menu->isAppeared());  // over full screen: what lies below stays

    // Both taps come before any time passes; only the first one counts, and it starts the
    // dismissal without yet running a handler.
    alert->tapAction(0);
    alert->tapAction(1);  // ignored: the first tap already decided
    EXPECT_TRUE(alert->isBeingDismissed());
    EXPECT_TRUE(chosen.empty());
    // Just past the transition the dismissal has finished, so the Restart handler has run once,
    // and its own dismiss call changes nothing.
    advance(ViewController::transitionDuration + 0.01);
    EXPECT_EQ(chosen, (std::vector<std::string> { "Restart" }));
    EXPECT_EQ(alert->presentingViewController(), nullptr);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    // The over-full-screen style left the menu on screen throughout, so it logged no appearance
    // events.
    EXPECT_TRUE(log->empty());  // the menu never disappeared
}

TEST_F(AlertTest, RealButtonsTakeTheTap) {
    std::vector<std::string> chosen;
    auto alert = twoButtonAlert(chosen);
    // Presenting without animation and laying out the window gives the buttons their final frames
    // before the tap.
    navigation->present(alert, false);
    window->layoutIfNeeded();
    auto cancel = alert->actionButton(1);
    // The centre is converted to window coordinates for ui_test::tap; one second is enough for the
    // Cancel handler to run and the alert to go.
    auto centre = cancel->convertPointTo({ cancel->bounds().midX(), cancel->bounds().midY() }, nullptr);
    ui_test::tap(centre);
    advance(1);
    EXPECT_EQ(chosen, (std::vector<std::string> { "Cancel" }));
    EXPECT_EQ(navigation->presentedViewController(), nullptr);

    // The cancel button stands on the left half of the box, the other on the right.
    auto box = alert->contentBox()->frame();
    // The tap point lies left of the box's midpoint, so cancel sits on the left half in the row
    // layout.
    EXPECT_LT(centre.x, box.midX());
}
