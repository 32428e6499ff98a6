#pragma once

#include <memory>
#include <string>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextInput.h"

namespace platform {

class TextFieldDelegate;

enum class TextBorderStyle { none, line, bezel, roundedRect };
// When an overlay view (the left view) shows.
enum class TextFieldViewMode { never, whileEditing, unlessEditing, always };

// A one-line editable text. A tap makes it the first responder (when its delegate agrees); from then
// on it takes the keyboard's keys through TextInput, at the end of the text, and shows a caret.
// Typed changes ask the delegate and send editingChanged; setText() does neither. The return key
// asks textFieldShouldReturn and then sends editingDidEndOnExit, which ends editing when an action
// listens for it.
class TextField : public Control, public TextInput {
public:
    static std::shared_ptr<TextField> create(const Rect& frame = {});

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);
    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle style);

    // A view at the left end of the field, shown as the mode says (never by default).
    const std::shared_ptr<View>& leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(TextFieldViewMode mode);

    std::shared_ptr<TextFieldDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { m_delegate = std::move(delegate); }

    bool isEditing() const { return m_editing; }

    // Where the text (or the placeholder) is drawn: the bounds less the border's padding and the
    // left view when it shows.
    Rect textRect() const;

    // TextInput.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void returnKey() override;
    bool hasText() const override { return !m_text.empty(); }

    bool canBecomeFirstResponder() override;
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() override;
    bool resignFirstResponder() override;

    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& dirtyRect) override;

protected:
    explicit TextField(const Rect& frame);

private:
    bool leftViewShows() const;
    Float horizontalPadding() const;
    // Replaces the text with what typing made of it, if the delegate agrees.
    void typed(std::string newText);

    std::string m_text;
    std::string m_placeholder;
    Font m_font { Font::systemFont(17) };
    Color m_textColor { Color::blackColor() };
    TextAlignment m_alignment { TextAlignment::natural };
    TextBorderStyle m_borderStyle { TextBorderStyle::none };
    std::shared_ptr<View> m_leftView;
    TextFieldViewMode m_leftViewMode { TextFieldViewMode::never };
    std::weak_ptr<TextFieldDelegate> m_delegate;
    bool m_editing { false };
};

}  // namespace platform
