/*
 * Keeps a grey hint label inside a text view and shows it only while the view is empty.
 * setPlaceholderText either retitles the tag-100 label found among the subviews or installs a new
 * one, which lays itself out and becomes the delegate. From then on the delegate calls and the
 * process-wide bounds handler route back to the static textViewDidChange and
 * layoutPlaceholderLabel, which look the label up again by tag each time.
 */
#include "bugreporter/screens/QuorvelTextViewPlaceholder.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/ui/TextView.h"

namespace quorvel {

std::shared_ptr<platform::Label> QuorvelTextViewPlaceholder::placeholderLabel(platform::TextView& textView) {
    // Only the first subview tagged 100 is considered; when it is not a label the result is null,
    // even if a later subview would match.
    for (const auto& subview : textView.subviews()) {
        if (subview->tag() == labelTag) {
            return std::dynamic_pointer_cast<platform::Label>(subview);
        }
    }
    return nullptr;
}

void QuorvelTextViewPlaceholder::setPlaceholderText(platform::TextView& textView, const std::string& text) {
    platform::assertMainThread();
    // An existing label keeps its frame and hidden state here; only its text and size change.
    if (auto label = placeholderLabel(textView)) {
        label->setText(text);
        label->sizeToFit();
        return;
    }
    installPlaceholderLabel(textView, text);
}

void QuorvelTextViewPlaceholder::installPlaceholderLabel(platform::TextView& textView,
                                                         const std::string& text) {
    auto label = QuorvelPlaceholderLabel::create();
    label->setText(text);
    label->sizeToFit();  // before the font: the height follows the label's own font
    label->setFont(textView.font());
    label->setTextColor(platform::Color::lightGrayColor());
    label->setTag(labelTag);
    label->setHidden(!textView.text().empty());
    textView.addSubview(label);
    layoutPlaceholderLabel(textView);
    textView.setDelegate(label);
}

void QuorvelTextViewPlaceholder::layoutPlaceholderLabel(platform::TextView& textView) {
    auto label = placeholderLabel(textView);
    if (!label) {
        return;
    }
    const auto padding = textView.lineFragmentPadding();
    const auto top = textView.textContainerInset().top;
    // E.g. a width of 300 and padding of 5 give a 290-wide label at x 5, two points above the
    // text's top inset.
    label->setFrame(
        { padding, top - 2, textView.frame().size.width - 2 * padding, label->frame().size.height });
}

void QuorvelTextViewPlaceholder::textViewDidChange(platform::TextView& textView) {
    if (auto label = placeholderLabel(textView)) {
        label->setHidden(!textView.text().empty());
    }
}

void QuorvelTextViewPlaceholder::installBoundsHandler() {
    platform::TextView::setBoundsSizeDidChangeHandler(
        [](platform::TextView& textView) { layoutPlaceholderLabel(textView); });
}

std::shared_ptr<QuorvelPlaceholderLabel> QuorvelPlaceholderLabel::create() {
    return std::shared_ptr<QuorvelPlaceholderLabel>(new QuorvelPlaceholderLabel());
}

QuorvelPlaceholderLabel::QuorvelPlaceholderLabel() : platform::Label({}) {}

void QuorvelPlaceholderLabel::textViewDidChange(platform::TextView& textView) {
    QuorvelTextViewPlaceholder::textViewDidChange(textView);
}

}  // namespace quorvel
