/*
 * Tests typing into TextField and TextView through the current first responder's text-input
 * interface, with delegates that log each callback as a string. The logs show the order of editing
 * callbacks. They also show that the field's change callback receives the whole proposed text and
 * can refuse it, and that text set from code bypasses the delegates. Further tests check how left
 * views, insets and padding place the text rect.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Control;
using platform::ControlEvent;
using platform::Rect;
using platform::TextField;
using platform::TextView;

namespace {

struct FieldDelegate : platform::TextFieldDelegate {
    std::vector<std::string> calls;
    // Switches a test flips: one refuses becoming first responder, the other keeps editing after
    // return.
    bool allowBegin { true };
    bool resignOnReturn { true };
    // Proposed text equal to this is refused and the field keeps its old text.
    std::string refused;

    bool textFieldShouldBeginEditing(TextField&) override {
        calls.emplace_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(TextField&) override { calls.emplace_back("didBegin"); }
    void textFieldDidEndEditing(TextField&) override { calls.emplace_back("didEnd"); }
    // Receives the whole text the field would have after the change, not a range, so the log
    // records each complete result.
    bool shouldChangeCharactersInRange(TextField&, const std::string& newText) override {
        calls.push_back("change:" + newText);
        return newText != refused;
    }
    bool textFieldShouldReturn(TextField& field) override {
        calls.emplace_back("shouldReturn");
        if (resignOnReturn) {
            field.resignFirstResponder();
        }
        // Returns true either way; with resignOnReturn the field also ends editing, which produces
        // the didEnd entry.
        return true;
    }
};

struct ViewDelegate : platform::TextViewDelegate {
    std::vector<std::string> calls;
    bool textViewShouldBeginEditing(TextView&) override {
        calls.emplace_back("shouldBegin");
        return true;
    }
    void textViewDidBeginEditing(TextView&) override { calls.emplace_back("didBegin"); }
    void textViewDidChange(TextView& view) override { calls.push_back("didChange:" + view.text()); }
    void textViewDidEndEditing(TextView&) override { calls.emplace_back("didEnd"); }
};

// The first responder cast to TextInput, or null when there is none or it is not a text input; it
// is the object the keyboard would type into.
std::shared_ptr<platform::TextInput> keyboardTarget() {
    return std::dynamic_pointer_cast<platform::TextInput>(platform::Responder::currentFirstResponder());
}

}  // namespace

TEST(TextField, TapEditsAndTheReturnKeyReachesTheDelegate) {
    auto window = platform::Window::create({ 0, 0, 320, 480 });
    auto field = TextField::create({ 15, 100, 290, 40 });
    auto delegate = std::make_shared<FieldDelegate>();
    field->setDelegate(delegate);
    std::vector<std::string> events;
    field->addAction(platform::ControlEvent::allEditingEvents,
                     [&](Control&) { events.emplace_back("editing"); });
    window->addSubview(field);
    window->makeKeyAndVisible();

    // y 120 lies inside the field's vertical span of 100 to 140.
    ui_test::tap({ 100, 120 });
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    ASSERT_EQ(keyboardTarget().get(), static_cast<platform::TextInput*>(field.get()));

    keyboardTarget()->insertText("a@b");
    keyboardTarget()->insertText(".é");
    // é is more than one byte in UTF-8, yet one backspace removes all of it.
    keyboardTarget()->deleteBackward();
    EXPECT_EQ(field->text(), "a@b.") << "the last character goes whole";
    keyboardTarget()->returnKey();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string> { "shouldBegin", "didBegin", "change:a@b", "change:a@b.é",
                                          "change:a@b.", "shouldReturn", "didEnd" }));
    // editingDidBegin, three editingChanged, editingDidEndOnExit, editingDidEnd.
    EXPECT_EQ(events.size(), 6U);
}

TEST(TextField, DelegateCanRefuseEditingAndChanges) {
    auto window = platform::Window::create({ 0, 0, 320, 480 });
    auto field = TextField::create({ 0, 0, 200, 40 });
    auto delegate = std::make_shared<FieldDelegate>();
    delegate->refused = "x";
    field->setDelegate(delegate);
    window->addSubview(field);
    window->makeKeyAndVisible();

    delegate->allowBegin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    field->insertText("y");
    EXPECT_EQ(field->text(), "") << "a field that is not editing takes no keys";

    delegate->allowBegin = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    // The delegate refuses x, so the text stays empty.
    field->insertText("x");
    EXPECT_EQ(field->text(), "");
    field->setText("set");  // asks nobody
    EXPECT_EQ(delegate->calls.back(), "change:x");
    field->resignFirstResponder();
}

TEST(TextField, LeftViewShowsByItsModeAndPushesTheText) {
    auto field = TextField::create({ 0, 0, 200, 40 });
    field->setLeftView(platform::View::create({ 0, 0, 5, 20 }));
    field->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(field->textRect().x(), 0) << "mode never by default";
    field->setLeftViewMode(platform::TextFieldViewMode::always);
    field->layoutIfNeeded();
    // With the mode set to always, the 5-point-wide left view pushes the text rect to x 5.
    EXPECT_DOUBLE_EQ(field->textRect().x(), 5);
    EXPECT_FALSE(field->leftView()->isHidden());
    // Centred in the 40-point-high field: (40 - 20) / 2 = 10.
    EXPECT_DOUBLE_EQ(field->leftView()->frame().y(), 10);
}

TEST(TextView, TypingReachesTheDelegateAndReturnTypesALineFeed) {
    auto window = platform::Window::create({ 0, 0, 320, 480 });
    auto view = TextView::create({ 15, 50, 290, 200 });
    auto delegate = std::make_shared<ViewDelegate>();
    view->setDelegate(delegate);
    window->addSubview(view);
    window->makeKeyAndVisible();

    ui_test::tap({ 100, 100 });
    ASSERT_TRUE(view->isFirstResponder());
    keyboardTarget()->insertText("Crash");
    // Return in a text view inserts a line feed, giving the second didChange.
    keyboardTarget()->returnKey();
    view->setText("Crash\n!");  // set from code: no notice
    view->resignFirstResponder();
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "shouldBegin", "didBegin", "didChange:Crash",
                                                           "didChange:Crash\n", "didEnd" }));
}

TEST(TextView, InsetAndPaddingPlaceTheText) {
    auto view = TextView::create({ 0, 0, 300, 200 });
    // Default inset of 8 at top and bottom; x 5 and width 290 come from 5 points of padding on
    // each side of 300.
    EXPECT_EQ(view->textContainerInset(), (platform::EdgeInsets { 8, 0, 8, 0 }));
    EXPECT_DOUBLE_EQ(view->lineFragmentPadding(), 5);
    Rect text = view->textRect();
    EXPECT_DOUBLE_EQ(text.x(), 5);
    EXPECT_DOUBLE_EQ(text.y(), 8);
    EXPECT_DOUBLE_EQ(text.width(), 290);

    view->setTextContainerInset({ 10, 20, 10, 20 });
    view->setLineFragmentPadding(0);
    text = view->textRect();
    // Left inset 20 with no padding; width is 300 - 20 - 20 = 260.
    EXPECT_DOUBLE_EQ(text.x(), 20);
    EXPECT_DOUBLE_EQ(text.y(), 10);
    EXPECT_DOUBLE_EQ(text.width(), 260);
}

TEST(TextView, LongTextMakesTheContentTallerAndBoundsChangesAreReported) {
    int reported = 0;
    // The handler is static and shared by every TextView, so it is cleared at the end to keep
    // later tests from counting into this one.
    TextView::setBoundsSizeDidChangeHandler([&](TextView&) { ++reported; });
    auto view = TextView::create({ 0, 0, 100, 60 });
    // 400 wide characters cannot fit in 100 by 60, so the content grows taller than the bounds.
    view->setText(std::string(400, 'w'));
    view->layoutIfNeeded();
    EXPECT_GT(view->contentSize().height, 60);
    EXPECT_EQ(reported, 1);
    // Widening to 200 changes the bounds size, so the next layout reports once more.
    view->setFrame({ 0, 0, 200, 60 });
    view->layoutIfNeeded();
    EXPECT_EQ(reported, 2);
    TextView::setBoundsSizeDidChangeHandler({});
}
