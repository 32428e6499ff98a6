#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TextViewDelegate.h"

namespace platform {
class TextView;
}

namespace quorvel {

// A hint for any text view of the process: a light grey label with tag 100 inside the text view,
// shown while the text view is empty. The framework adds it to the platform's text view from outside,
// so every operation takes the text view; no state is kept beside the label itself.
//
// Installing the label makes it the text view's delegate (the label stands for the text view, which
// holds it as a subview): it shows or hides itself at every typed change, and a delegate set earlier
// hears nothing more. Every text view of the process, the host's included, lays out its tag-100 label
// as a placeholder whenever its size changes (installBoundsHandler, done when the library loads).
// Main thread only.
class QuorvelTextViewPlaceholder {
public:
    static constexpr int labelTag = 100;

    // Sets the hint of `textView`: the text of its tag-100 label, sized to fit, when it has one;
    // otherwise installs a new label with `text`.
    static void setPlaceholderText(platform::TextView& textView, const std::string& text);
    // The tag-100 label of `textView`, when that subview is a label.
    static std::shared_ptr<platform::Label> placeholderLabel(platform::TextView& textView);
    // Creates the label (sized to fit its text before it takes the text view's font), hides it when the
    // text view holds text, adds it, places it, and makes it the text view's delegate.
    static void installPlaceholderLabel(platform::TextView& textView, const std::string& text);
    // Places the tag-100 label at (padding, top inset - 2), as wide as the text view less the line
    // fragment padding on both sides, keeping its height; nothing without a label.
    static void layoutPlaceholderLabel(platform::TextView& textView);
    // Shows the tag-100 label when the text view is empty, hides it otherwise.
    static void textViewDidChange(platform::TextView& textView);
    // Makes every text view of the process lay out its placeholder when its size changes.
    static void installBoundsHandler();

    QuorvelTextViewPlaceholder() = delete;
};

// The label that the placeholder installs: a plain label that also answers the text view's delegate
// calls.
class QuorvelPlaceholderLabel : public platform::Label, public platform::TextViewDelegate {
public:
    static std::shared_ptr<QuorvelPlaceholderLabel> create();
    void textViewDidChange(platform::TextView& textView) override;

private:
    QuorvelPlaceholderLabel();
};

}  // namespace quorvel
