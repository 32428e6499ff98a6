#pragma once

#include <string>

namespace platform {

// What a keyboard types into: the host's keyboard and the automation driver send their keys to the
// first responder when it is a TextInput (a text field or a text view that is editing).
class TextInput {
public:
    virtual ~TextInput() = default;

    // Types `text` at the insertion point (the end of the text).
    virtual void insertText(const std::string& text) = 0;
    // Deletes the character before the insertion point.
    virtual void deleteBackward() = 0;
    // The return key.
    virtual void returnKey() = 0;
    virtual bool hasText() const = 0;

protected:
    TextInput() = default;
    TextInput(const TextInput&) = default;
    TextInput& operator=(const TextInput&) = default;
};

}  // namespace platform
