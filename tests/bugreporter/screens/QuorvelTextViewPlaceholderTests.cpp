/*
 * Checks the placeholder hint that QuorvelTextViewPlaceholder adds to a TextView as a subview
 * tagged labelTag. It covers where the label sits and how it looks, and that setting the text
 * again reuses the one label. It also checks that typing hides the hint and deleting shows it
 * again, without the text view's earlier delegate hearing of either change. Finally, a text view's
 * own layout repositions any Label under that tag but leaves a non-label view alone.
 */
#include <gtest/gtest.h>

#include "bugreporter/screens/QuorvelTextViewPlaceholder.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/Window.h"
#include "tests/bugreporter/QuorvelScreenFixture.h"

using platform::Rect;
using platform::TextView;
using quorvel::QuorvelTextViewPlaceholder;

namespace {

class QuorvelTextViewPlaceholderTest : public quorvel_test::QuorvelScreenFixture {
protected:
    // Counts only direct subviews that carry the placeholder tag, so a second setPlaceholderText
    // call that added a label instead of reusing one would make this 2.
    static int labelCount(const TextView& textView) {
        int count = 0;
        for (const auto& subview : textView.subviews()) {
            count += subview->tag() == QuorvelTextViewPlaceholder::labelTag ? 1 : 0;
        }
        return count;
    }
};

struct CountingDelegate : platform::TextViewDelegate {
    int changes { 0 };
    void textViewDidChange(TextView&) override { ++changes; }
};

TEST_F(QuorvelTextViewPlaceholderTest, OneLabelPlacedByThePaddingAndTheInset) {
    auto textView = TextView::create({ 15, 100, 300, 200 });
    QuorvelTextViewPlaceholder::setPlaceholderText(*textView, "Description here");
    auto label = QuorvelTextViewPlaceholder::placeholderLabel(*textView);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->frame().origin, (platform::Point { 5, 6 }));  // padding 5, top inset 8 - 2
    // The width is the 300-wide frame less the padding of 5 on each side: 300 - 2 * 5 = 290.
    EXPECT_EQ(label->frame().size.width, 290);
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->textColor(), platform::Color::lightGrayColor());

    QuorvelTextViewPlaceholder::setPlaceholderText(*textView, "A much longer hint than before");
    // The label fetched before the second call still shows the new text, so the same label object
    // was updated rather than replaced.
    EXPECT_EQ(labelCount(*textView), 1);
    EXPECT_EQ(label->text(), "A much longer hint than before");
    EXPECT_GT(label->frame().size.width, 0);

    // A text view that already holds text starts with the hint hidden.
    auto filled = TextView::create({ 0, 0, 100, 100 });
    filled->setText("typed");
    QuorvelTextViewPlaceholder::setPlaceholderText(*filled, "Hint");
    EXPECT_TRUE(QuorvelTextViewPlaceholder::placeholderLabel(*filled)->isHidden());
}

TEST_F(QuorvelTextViewPlaceholderTest, TypingShowsAndHidesItAndTheEarlierDelegateHearsNothing) {
    showRoot();
    auto textView = TextView::create({ 15, 100, 300, 200 });
    root->view()->addSubview(textView);
    auto earlier = std::make_shared<CountingDelegate>();
    textView->setDelegate(earlier);
    QuorvelTextViewPlaceholder::setPlaceholderText(*textView, "Description here");
    auto label = QuorvelTextViewPlaceholder::placeholderLabel(*textView);

    // The tap makes the text view first responder so that driver.type reaches it. The counting
    // delegate set before the placeholder staying at 0 shows the placeholder's change handling
    // does not pass changes on to it.
    ASSERT_TRUE(driver.tap(textView));
    driver.type("x");
    EXPECT_TRUE(label->isHidden());
    textView->deleteBackward();
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(earlier->changes, 0);
}

TEST_F(QuorvelTextViewPlaceholderTest, EveryTextViewPlacesItsTag100LabelWhenItsSizeChanges) {
    // A text view of the host with a label of its own under tag 100, and one whose tag-100 view is
    // not a label.
    auto textView = TextView::create({ 0, 0, 200, 100 });
    auto own = platform::Label::create({ 50, 50, 10, 20 });
    own->setTag(QuorvelTextViewPlaceholder::labelTag);
    textView->addSubview(own);
    auto other = TextView::create({ 0, 0, 200, 100 });
    auto notALabel = platform::View::create({ 50, 50, 10, 20 });
    notALabel->setTag(QuorvelTextViewPlaceholder::labelTag);
    other->addSubview(notALabel);
    // Resizing each view to 320 wide and forcing layout gives the real label origin (5, 6) and
    // width 320 - 2 * 5 = 310, while its height 20 is kept. The plain View under the same tag
    // keeps its frame.
    for (const auto& view : { textView, other }) {
        view->setFrame({ 0, 0, 320, 120 });
        view->layoutIfNeeded();
    }
    EXPECT_EQ(own->frame(), (Rect { 5, 6, 310, 20 }));
    EXPECT_EQ(notALabel->frame(), (Rect { 50, 50, 10, 20 }));
}

}  // namespace
