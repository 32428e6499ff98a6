#pragma once

#include <string>

namespace platform {

class TextField;

// What a text field asks and tells its delegate. Every method has a default: the answers allow
// everything, the notices do nothing.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // Asked before typed text changes the field's text to `newText`; false keeps the old text.
    virtual bool shouldChangeCharactersInRange(TextField&, const std::string& /*newText*/) { return true; }
    // The return key was pressed; true lets the field send editingDidEndOnExit.
    virtual bool textFieldShouldReturn(TextField&) { return true; }

protected:
    TextFieldDelegate() = default;
    TextFieldDelegate(const TextFieldDelegate&) = default;
    TextFieldDelegate& operator=(const TextFieldDelegate&) = default;
};

}  // namespace platform
