/*
 * Tests the interface-file loader. Nib builds a view tree from a fixture file or from text, sets
 * properties and the owner's outlets, wires actions and calls awake hooks. NibViewController
 * delays that load until its view is first asked for, and Storyboard makes scene controllers by
 * identifier. Each test calls registerClasses first, so fixture class names resolve and the event
 * log starts empty. Results come back as a value-or-error pair, and the error carries a file name,
 * a line and a description.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/automation/AutomationDriver.h"
#include "platform/device/DeviceProfile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/NibViewController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/NibTestClasses.h"
#include "tests/platform/ui/UiTestSupport.h"

using nib_test::TestScreen;
using platform::AutoresizingMask;
using platform::Color;
using platform::ControlState;
using platform::Nib;
using platform::Rect;

namespace {

// Uses EXPECT rather than ASSERT so the helper can still return. The error text is streamed only
// when the check fails, and the caller's own ASSERT stops on the empty value.
std::shared_ptr<const Nib> loadNib(const char* name) {
    auto nib = Nib::load(name, nib_test::fixtures());
    EXPECT_TRUE(nib) << nib.error->description();
    return nib.value;
}

// Looks only at the root's direct subviews, not deeper, and returns the first Button whose
// normal-state title matches, or null.
std::shared_ptr<platform::Button> buttonTitled(const platform::View& root, const std::string& title) {
    for (const auto& view : root.subviews()) {
        auto button = std::dynamic_pointer_cast<platform::Button>(view);
        if (button && button->titleForState(ControlState::normal) == title) {
            return button;
        }
    }
    return nullptr;
}

}  // namespace

TEST(Nib, BuildsTheTreeWithItsPropertiesAndOutlets) {
    nib_test::registerClasses();
    auto nib = loadNib("TestScreen");
    ASSERT_TRUE(nib);
    auto owner = TestScreen::create();
    auto made = nib->instantiate(owner);
    ASSERT_TRUE(made) << made.error->description();
    const auto& root = made.value;
    // The root keeps the size written in the file, 390 by 844.
    EXPECT_EQ(root->frame(), (Rect { 0, 0, 390, 844 }));
    EXPECT_EQ(root->backgroundColor(), Color::whiteColor());
    EXPECT_EQ(root->autoresizingMask(), AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);

    auto title = owner->titleLabel.lock();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->superview(), root);
    EXPECT_EQ(title->text(), "Welcome");
    EXPECT_EQ(title->font().weight(), platform::FontWeight::bold);
    EXPECT_DOUBLE_EQ(title->font().pointSize(), 24);
    EXPECT_EQ(title->textAlignment(), platform::TextAlignment::center);
    EXPECT_EQ(title->numberOfLines(), 2);
    EXPECT_EQ(title->textColor(), Color::fromHex(0x202020));  // from the property line below the element

    ASSERT_TRUE(owner->playButton);
    const auto& play = *owner->playButton;
    EXPECT_EQ(play.tag(), 7);
    EXPECT_EQ(play.frame(), (Rect { 95, 200, 200, 60 }));
    EXPECT_EQ(play.titleForState(ControlState::normal), "Play");
    EXPECT_EQ(play.titleForState(ControlState::selected), "Stop");
    EXPECT_EQ(play.titleColorForState(ControlState::normal), Color::whiteColor());
    ASSERT_TRUE(play.imageForState(ControlState::normal));
    ASSERT_TRUE(play.imageForState(ControlState::selected));
    // Samples pixel (1, 1) so each state is shown to have its own image.
    EXPECT_PIXEL(*play.imageForState(ControlState::normal), (platform::Point { 1, 1 }), Color::redColor());
    EXPECT_PIXEL(*play.imageForState(ControlState::selected), (platform::Point { 1, 1 }), Color::blueColor());
    EXPECT_DOUBLE_EQ(play.layer()->cornerRadius(), 30);
    EXPECT_TRUE(play.clipsToBounds());
    // Both horizontal margins are flexible; the autoresizing test relies on this to keep the
    // button centred.
    EXPECT_EQ(play.autoresizingMask(),
              AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin);

    // These buttons have no outlet, so they are found by title among the root's subviews.
    auto secret = buttonTitled(*root, "Secret");
    ASSERT_TRUE(secret);
    EXPECT_TRUE(secret->isHidden());
    auto off = buttonTitled(*root, "Off");
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->isEnabled());

    ASSERT_TRUE(owner->nameField);
    EXPECT_EQ(owner->nameField->placeholder(), "Your name");
    EXPECT_EQ(owner->nameField->borderStyle(), platform::TextBorderStyle::roundedRect);

    // Tag 42 is how the image view is found, since it has no outlet.
    auto image = std::dynamic_pointer_cast<platform::ImageView>(root->viewWithTag(42));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->image());
    EXPECT_EQ(image->contentMode(), platform::ContentMode::scaleAspectFit);
    EXPECT_TRUE(image->isUserInteractionEnabled());

    auto badge = owner->badge.lock();
    // The weak badge outlet holds an instance of the registered custom class, not a plain View.
    ASSERT_TRUE(std::dynamic_pointer_cast<nib_test::AwakeView>(badge));
    EXPECT_DOUBLE_EQ(badge->alpha(), 0.5);

    ASSERT_TRUE(owner->toolbar);
    EXPECT_EQ(owner->toolbar->barTintColor(), Color::fromHex(0x19ff19));
    ASSERT_EQ(owner->toolbar->items().size(), 1u);
    auto item = owner->toolbar->topItem();
    EXPECT_EQ(item->title(), "Board");
    ASSERT_EQ(item->leftBarButtonItems().size(), 1u);
    EXPECT_EQ(item->leftBarButtonItems()[0]->title(), "Quit");
    ASSERT_EQ(item->rightBarButtonItems().size(), 1u);
    // Checks identity, so the outlet and the navigation item share one object.
    EXPECT_EQ(item->rightBarButtonItems()[0], owner->muteButton);
    EXPECT_TRUE(owner->muteButton->image());
    // The mute item was given an image and no title.
    EXPECT_FALSE(owner->muteButton->title());
}

TEST(Nib, WeakOutletsLetTheirObjectsGoAndEveryInstanceIsNew) {
    nib_test::registerClasses();
    auto nib = loadNib("TestScreen");
    auto owner = TestScreen::create();
    // Both trees are built for one owner, so the second load overwrites every outlet.
    auto first = nib->instantiate(owner).value;
    auto firstButton = owner->playButton;
    auto second = nib->instantiate(owner).value;
    // Each instantiate builds a fresh tree; nothing is cached on the Nib.
    EXPECT_NE(first, second);
    EXPECT_NE(owner->playButton, firstButton);  // the outlet now holds the second tree's button
    first.reset();
    EXPECT_FALSE(owner->titleLabel.expired());  // the second tree's label
    // Once the second tree is gone too, nothing holds the weak outlets' objects.
    second.reset();
    EXPECT_TRUE(owner->titleLabel.expired());
    EXPECT_TRUE(owner->badge.expired());
    EXPECT_TRUE(owner->playButton);  // held strongly
}

TEST(Nib, ActionsReachTheOwnerThroughTapsWithoutKeepingItAlive) {
    nib_test::registerClasses();
    auto nib = loadNib("TestScreen");
    auto owner = TestScreen::create();
    // The tree goes into a visible key window so the driver can tap it.
    auto root = nib->instantiate(owner).value;
    auto window = platform::Window::create();
    window->addSubview(root);
    window->makeKeyAndVisible();

    platform::AutomationDriver driver;
    EXPECT_TRUE(driver.tap(owner->playButton));
    // The driver can find a view by the outlet it was wired to and by its visible text; tapping
    // Quit fires reset:.
    EXPECT_TRUE(driver.tap(driver.findByOutlet("muteButton")));
    EXPECT_TRUE(driver.tap(driver.findByText("Quit")));
    // The awake entry was logged during instantiate, before any tap.
    EXPECT_EQ(nib_test::events(),
              (std::vector<std::string> { "AwakeView.awakeFromNib", "play:7", "mute", "reset" }));

    // Keeps the button alive after the owner is gone, to check that the tree's action targets hold
    // the owner only weakly.
    auto play = owner->playButton;
    std::weak_ptr<TestScreen> weakOwner = owner;
    owner.reset();
    EXPECT_TRUE(weakOwner.expired());
    nib_test::events().clear();
    // The tap still succeeds, but with no owner no action runs and nothing is logged.
    EXPECT_TRUE(driver.tap(play));
    EXPECT_TRUE(nib_test::events().empty());
}

TEST(Nib, AwakeFromNibComesAfterEveryOutletInFileOrder) {
    nib_test::registerClasses();
    // Four-space indents nest children under the line above, and "custom:" names a registered
    // class.
    auto nib = Nib::fromText(
        "custom:ScoreCell frame=0,0,320,50\n"
        "    custom:AwakeView frame=0,0,10,10\n"
        "    label outlet=dateLabel frame=10,5,200,40\n"
        "    label outlet=turnsLabel frame=250,5,60,40\n",
        "Cell.ui", nib_test::fixtures());
    ASSERT_TRUE(nib) << nib.error->description();
    // With no owner, outlets named in the file go to the root cell itself.
    auto made = nib.value->instantiate();
    ASSERT_TRUE(made) << made.error->description();
    auto cell = std::dynamic_pointer_cast<nib_test::ScoreCell>(made.value);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->outletsSetWhenAwake);
    EXPECT_EQ(cell->awakeCount, 1);
    // The cell's hook runs before its child's, in file order, and both run after all outlets are
    // set, as outletsSetWhenAwake shows.
    EXPECT_EQ(nib_test::events(),
              (std::vector<std::string> { "ScoreCell.awakeFromNib", "AwakeView.awakeFromNib" }));
    // The cell's subviews went into its content view.
    EXPECT_EQ(cell->dateLabel.lock()->superview(), cell->contentView());
}

TEST(Nib, OwnerMustBeOfTheDeclaredClass) {
    nib_test::registerClasses();
    auto nib = loadNib("TestScreen");
    auto none = nib->instantiate();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error->description(), "TestScreen.ui:2: needs an owner of class TestScreen");
    auto other = nib->instantiate(nib_test::PickerScreen::create());
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error->description(),
              "TestScreen.ui:2: the owner is a nib_test::PickerScreen, not a TestScreen");
    // attach checks the owner against the file without loading and returns an error object, here
    // non-null, at the same line.
    auto attach = platform::NibViewController::attach(nib_test::PickerScreen::create(), nib);
    ASSERT_TRUE(attach);
    EXPECT_EQ(attach->line, 2);
}

TEST(NibViewController, LoadsItsViewFromTheNibWhenAskedWithOutletsSetForViewDidLoad) {
    nib_test::registerClasses();
    auto created = platform::NibViewController::create<TestScreen>("TestScreen", nib_test::fixtures());
    ASSERT_TRUE(created) << created.error->description();
    auto controller = created.value;
    // Nothing is loaded or wired until view() is called.
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_FALSE(controller->playButton);
    // Calling view() loads the file: awake hooks run, then viewDidLoad, with the outlets already
    // set.
    auto view = controller->view();
    EXPECT_EQ(nib_test::events(),
              (std::vector<std::string> { "AwakeView.awakeFromNib", "viewDidLoad:outlets" }));
    EXPECT_EQ(controller->playButton->superview(), view);
    EXPECT_EQ(view->owningViewController(), controller);

    auto missing = platform::NibViewController::create<TestScreen>("Nope", nib_test::fixtures());
    ASSERT_FALSE(missing);
    // The loader adds the .ui extension to the name it reports.
    EXPECT_EQ(missing.error->file, "Nope.ui");
}

TEST(NibViewController, AutoresizingLaysTheFileOutOnAnotherScreen) {
    nib_test::registerClasses();
    // Switches to the larger pad screen so autoresizing has to stretch the 390-wide layout.
    platform::DeviceProfile::setCurrent(*platform::DeviceProfile::named("ipad"));
    auto controller =
        platform::NibViewController::create<TestScreen>("TestScreen", nib_test::fixtures()).value;
    ASSERT_TRUE(controller);
    auto window = platform::Window::create();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    Rect screen = platform::Screen::main().bounds();
    // Guards that the screen really differs from the file's own width; otherwise the checks below
    // would prove nothing.
    ASSERT_NE(screen.width(), 390);
    auto root = controller->view();
    EXPECT_EQ(root->frame(), screen);
    EXPECT_DOUBLE_EQ(controller->playButton->frame().midX(), screen.width() / 2);  // both margins flexible
    EXPECT_DOUBLE_EQ(controller->playButton->frame().width(), 200);
    // With flexible width, the label keeps its fixed side margins, which add up to 40, and
    // stretches.
    EXPECT_DOUBLE_EQ(controller->titleLabel.lock()->frame().width(), screen.width() - 40);
    EXPECT_DOUBLE_EQ(controller->toolbar->frame().maxY(), screen.height());  // pinned to the bottom
    EXPECT_DOUBLE_EQ(controller->toolbar->frame().width(), screen.width());
    EXPECT_DOUBLE_EQ(root->viewWithTag(42)->frame().maxX(), screen.width() - 20);  // pinned to the right
    // Puts the phone profile back for the tests that follow.
    platform::DeviceProfile::setCurrent(*platform::DeviceProfile::named("iphone"));
}

TEST(Storyboard, MakesTheSceneOfAnIdentifierWithItsViewLoadedLater) {
    nib_test::registerClasses();
    auto storyboard = platform::Storyboard::load("Pages", nib_test::fixtures());
    ASSERT_TRUE(storyboard) << storyboard.error->description();
    // Identifiers come back in file order.
    EXPECT_EQ(storyboard.value->identifiers(), (std::vector<std::string> { "Picker", "Other" }));

    auto made = storyboard.value->instantiateViewController("Picker");
    ASSERT_TRUE(made) << made.error->description();
    auto picker = std::dynamic_pointer_cast<nib_test::PickerScreen>(made.value);
    ASSERT_TRUE(picker);
    // The scene's awake hook runs when the controller is made, before its view exists.
    EXPECT_EQ(nib_test::events(), (std::vector<std::string> { "PickerScreen.awake" }));
    EXPECT_FALSE(picker->isViewLoaded());
    auto view = picker->view();
    EXPECT_EQ(view->backgroundColor(), Color::blackColor());
    auto main = picker->mainView.lock();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->frame(), (Rect { 0, 100, 390, 600 }));
    auto cancel = buttonTitled(*view, "Cancel");
    ASSERT_TRUE(cancel);
    // Fires the control's actions directly, with no window or tap.
    cancel->sendActions(platform::ControlEvent::touchUpInside);
    EXPECT_EQ(picker->cancelled, 1);

    auto again = storyboard.value->instantiateViewController("Picker").value;
    // Each call makes a new controller with its own new view.
    EXPECT_NE(again, made.value);
    EXPECT_NE(again->view(), view);
}
