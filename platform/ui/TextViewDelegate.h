#pragma once

#include <string>

#include "platform/ui/ScrollViewDelegate.h"

namespace platform {

class TextView;

// What a text view asks and tells its delegate (also its scroll view delegate). Every method has a
// default: the answers allow everything, the notices do nothing.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // Asked before typed text changes the text view's text to `newText`; false keeps the old text.
    virtual bool shouldChangeTextInRange(TextView&, const std::string& /*newText*/) { return true; }
    // Typing changed the text (not told for setText()).
    virtual void textViewDidChange(TextView&) {}

protected:
    TextViewDelegate() = default;
};

}  // namespace platform
