/*
 * Tests buttons and the control machinery under them: per-state image and title lookup with
 * fallback to the normal state, tinting and dimming, the layout of image beside title, and how
 * touches turn into control events. solidImage makes a distinct image per call, so comparing the
 * returned pointers shows which state's value was picked. ButtonOnScreen records each event's name
 * in order, so a touch sequence can be compared with an expected vector. Touches come from
 * ui_test::Finger and ui_test::tap.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Button;
using platform::ButtonType;
using platform::Color;
using platform::Control;
using platform::ControlEvent;
using platform::ControlState;
using platform::Image;
using platform::Point;
using platform::Rect;
using ui_test::Finger;

namespace {

// Fills a `size` image context with one colour and returns its image. Each call yields a new
// image, which lets tests tell states apart by pointer.
std::shared_ptr<Image> solidImage(Color color, platform::Size size = { 10, 10 }) {
    auto context = platform::ImageContext::begin(size, false, 1);
    context->context().fillRect({ { 0, 0 }, size }, color);
    return context->image();
}

// A window at the screen's origin holding one button at (50, 50, 100, 40) that logs its events.
struct ButtonOnScreen {
    // The window sits at the screen's origin, so touch points are also window points. The button
    // covers x 50 to 150 and y 50 to 90.
    std::shared_ptr<platform::Window> window = platform::Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<Button> button = Button::create(ButtonType::custom, { 50, 50, 100, 40 });
    std::vector<std::string> events;

    ButtonOnScreen() {
        window->addSubview(button);
        window->makeKeyAndVisible();
        // `log` makes one action per event name. Every action appends to this fixture's `events`,
        // so the order of the vector is the order in which the events fired.
        auto log = [this](const char* name) { return [this, name](Control&) { events.emplace_back(name); }; };
        button->addAction(ControlEvent::touchDown, log("down"));
        button->addAction(ControlEvent::touchUpInside, log("upInside"));
        button->addAction(ControlEvent::touchUpOutside, log("upOutside"));
        button->addAction(ControlEvent::touchCancel, log("cancel"));
    }
};

}  // namespace

TEST(Button, StateValuesFallBackToNormal) {
    auto normal = solidImage(Color::redColor());
    auto selected = solidImage(Color::greenColor());
    auto both = solidImage(Color::blueColor());
    struct Case {
        const char* what;
        bool setCombined;
        bool selected;
        bool highlighted;
        bool enabled;
        std::shared_ptr<Image> image;
        const char* title;
    };
    // Only normal and selected have their own values, except in the "combined" case.
    // Highlighted-only, selected plus highlighted and disabled therefore fall back to the normal
    // image and title, not to the selected ones.
    const Case cases[] = {
        { "normal", false, false, false, true, normal, "Play" },
        { "selected has its own", false, true, false, true, selected, "Off" },
        { "highlighted falls back to normal", false, false, true, true, normal, "Play" },
        { "selected and highlighted fall back to normal", false, true, true, true, normal, "Play" },
        { "combined state set", true, true, true, true, both, "Both" },
        { "disabled falls back to normal", false, false, false, false, normal, "Play" },
    };
    for (const auto& c : cases) {
        auto button = Button::create();
        button->setImage(normal);
        button->setImage(selected, ControlState::selected);
        button->setTitle("Play");
        button->setTitle("Off", ControlState::selected);
        // Only this case sets a value for the exact selected | highlighted state, and that value
        // then wins over the fallback.
        if (c.setCombined) {
            button->setImage(both, ControlState::selected | ControlState::highlighted);
            button->setTitle("Both", ControlState::selected | ControlState::highlighted);
        }
        button->setSelected(c.selected);
        button->setHighlighted(c.highlighted);
        button->setEnabled(c.enabled);
        // Checks both the looked-up current values and what the image view and title label
        // actually show, so that the two agree.
        EXPECT_EQ(button->currentImage(), c.image) << c.what;
        EXPECT_EQ(button->currentTitle(), c.title) << c.what;
        EXPECT_EQ(button->imageView()->image(), c.image) << c.what;
        EXPECT_EQ(button->titleLabel()->text(), c.title) << c.what;
    }
}

// An image set explicitly for the disabled state is shown as it is. The same image reached by
// fallback from normal gets an overlay colour instead.
TEST(Button, CardImageSetForDisabledIsShownUndimmed) {
    auto face = solidImage(Color::redColor());
    auto button = Button::create();
    button->setImage(face);
    button->setImage(face, ControlState::disabled);
    button->setEnabled(false);
    EXPECT_EQ(button->currentImage(), face);
    EXPECT_FALSE(button->imageView()->overlayColor().has_value());

    auto plain = Button::create();
    plain->setImage(face);
    plain->setEnabled(false);
    EXPECT_TRUE(plain->imageView()->overlayColor().has_value()) << "a fallen-back image is dimmed";
}

TEST(Button, SystemTypeTintsTitleAndImageAndFadesWhenPressed) {
    // The holder supplies the red tint. The button only inherits it once it has been added below
    // the holder, which is why the checks come after addSubview.
    auto holder = platform::Control::create({ 0, 0, 200, 100 });
    holder->setTintColor(Color::redColor());
    auto button = Button::create(ButtonType::system, { 0, 0, 100, 40 });
    button->setTitle("Send");
    button->setImage(solidImage(Color::blackColor()));
    holder->addSubview(button);
    EXPECT_EQ(button->currentTitleColor(), Color::redColor()) << "tint inherited from the superview";
    // A system button draws its image as a template, so the image takes the tint colour rather
    // than its own black.
    EXPECT_TRUE(button->imageView()->rendersAsTemplate());
    EXPECT_EQ(button->imageView()->tintColor(), Color::redColor());
    // An explicit title colour overrides the inherited tint.
    button->setTitleColor(Color::whiteColor());
    EXPECT_EQ(button->currentTitleColor(), Color::whiteColor());
    button->setHighlighted(true);
    // Highlighting a system button fades its title below full alpha.
    EXPECT_LT(button->titleLabel()->alpha(), 1.0);

    auto custom = Button::create();
    custom->setTitle("Stop");
    // A custom button defaults to a white title and does not template its image.
    EXPECT_EQ(custom->currentTitleColor(), Color::whiteColor());
    EXPECT_FALSE(custom->imageView()->rendersAsTemplate());
}

// Uses a 200 × 60 button with a 20 × 20 image and a short title.
TEST(Button, ImageAndTitleSideBySideCentred) {
    auto button = Button::create(ButtonType::custom, { 0, 0, 200, 60 });
    button->setImage(solidImage(Color::redColor(), { 20, 20 }));
    button->setTitle("Go");
    button->layoutIfNeeded();
    Rect image = button->imageView()->frame();
    Rect title = button->titleLabel()->frame();
    EXPECT_EQ(image.size, (platform::Size { 20, 20 }));
    // The image's right edge meets the title's left edge, leaving no gap between them.
    EXPECT_DOUBLE_EQ(image.maxX(), title.minX());
    // The left margin (image.minX) and the right margin (200 − title.maxX) are equal to within a
    // point, so the pair is centred horizontally.
    EXPECT_NEAR(image.minX() - 0, 200 - title.maxX(), 1.0) << "the pair is centred";
    // Half of the 60-point height is 30, so both subviews are centred vertically.
    EXPECT_NEAR(image.midY(), 30, 0.5);
    EXPECT_NEAR(title.midY(), 30, 1.0);

    // With an empty size passed in, the fitting width must still hold the 20-point image plus the
    // title beside it.
    platform::Size fits = button->sizeThatFits({});
    EXPECT_GE(fits.width, 20 + title.width());
    EXPECT_GT(fits.height, title.height());
}

TEST(Control, TouchUpInsideOnlyWhenTheTouchEndsInside) {
    struct Case {
        const char* what;
        Point end;
        std::vector<std::string> expected;
    };
    // Every touch starts inside the button at (100, 70). (100, 130) is 40 points below the
    // button's bottom edge at 90 but still counts as inside. (300, 400) is far enough away to
    // count as outside.
    const Case cases[] = {
        { "lifts on the button", { 100, 70 }, { "down", "upInside" } },
        { "lifts just outside, within the margin", { 100, 130 }, { "down", "upInside" } },
        { "lifts far away", { 300, 400 }, { "down", "upOutside" } },
    };
    for (const auto& c : cases) {
        ButtonOnScreen s;
        auto finger = Finger::down({ 100, 70 });
        EXPECT_TRUE(s.button->isHighlighted()) << c.what;
        finger.moveTo(c.end);
        finger.up(c.end);
        EXPECT_EQ(s.events, c.expected) << c.what;
        // The highlight is cleared when the touch ends, whichever event it ends with.
        EXPECT_FALSE(s.button->isHighlighted()) << c.what;
    }
}

TEST(Control, HighlightFollowsTheFingerAcrossTheMargin) {
    ButtonOnScreen s;
    auto finger = Finger::down({ 100, 70 });
    // Moving far away removes the highlight while the finger is still down. Coming back to (60,
    // 60), inside the button, restores it.
    finger.moveTo({ 300, 400 });
    EXPECT_FALSE(s.button->isHighlighted());
    finger.moveTo({ 60, 60 });
    EXPECT_TRUE(s.button->isHighlighted());
    // Ends the touch so that none is left open after the test.
    finger.up();
}

TEST(Control, DisabledOrHiddenControlsGetNoTouches) {
    struct Case {
        const char* what;
        void (*change)(Button&);
    };
    // Gives three separate ways to make the button untouchable. In each one, hit-testing must pass
    // over the button and a tap must log no events at all.
    const Case cases[] = {
        { "disabled", [](Button& b) { b.setEnabled(false); } },
        { "hidden", [](Button& b) { b.setHidden(true); } },
        { "interaction off", [](Button& b) { b.setUserInteractionEnabled(false); } },
    };
    for (const auto& c : cases) {
        ButtonOnScreen s;
        c.change(*s.button);
        EXPECT_NE(s.window->hitTest({ 100, 70 }, nullptr), s.button) << c.what;
        ui_test::tap({ 100, 70 });
        EXPECT_TRUE(s.events.empty()) << c.what;
    }
}

TEST(Control, KeepsItsTapFromTheTapRecognizersAroundIt) {
    ButtonOnScreen s;
    int recognized = 0;
    // The recognizer is attached to the window that contains the button, so both could claim a tap
    // on the button.
    s.window->addGestureRecognizer(
        platform::TapGestureRecognizer::create([&](platform::GestureRecognizer&) { ++recognized; }));
    ui_test::tap({ 100, 70 });
    EXPECT_EQ(s.events, (std::vector<std::string> { "down", "upInside" }));
    // The button consumed the tap, so the window's recognizer never fired.
    EXPECT_EQ(recognized, 0);
    // (10, 300) lies outside the button, so only the recognizer sees this tap.
    ui_test::tap({ 10, 300 });
    EXPECT_EQ(recognized, 1) << "a tap beside the button still reaches the recognizer";
}

TEST(Control, TargetsAreHeldWeakly) {
    struct Owner {
        int taps { 0 };
    };
    auto button = Button::create();
    auto owner = std::make_shared<Owner>();
    // The target is registered through a shared_ptr, and the action receives the owner by
    // reference.
    button->addTarget(owner, ControlEvent::touchUpInside, [](Owner& o, Control&) { ++o.taps; });
    button->sendActions(ControlEvent::touchUpInside);
    EXPECT_EQ(owner->taps, 1);
    std::weak_ptr<Owner> weak = owner;
    owner.reset();
    // weak.expired() after reset shows that the button held no strong reference to the owner.
    EXPECT_TRUE(weak.expired()) << "the button does not keep its target alive";
    button->sendActions(ControlEvent::touchUpInside);  // nothing to call, nothing breaks

    auto again = std::make_shared<Owner>();
    button->addTarget(again, ControlEvent::touchUpInside, [](Owner& o, Control&) { ++o.taps; });
    // removeTarget takes the raw pointer and drops that target's registration, so the send below
    // reaches nothing.
    button->removeTarget(again.get());
    button->sendActions(ControlEvent::touchUpInside);
    EXPECT_EQ(again->taps, 0);
}
