#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Tintable.h"

namespace platform {

class TextViewDelegate;

// A multi-line editable text that scrolls when it is taller than the view. The text is laid out in
// a text container: the bounds' width less the container inset's left and right, with
// lineFragmentPadding more on each side of every line; it starts textContainerInset.top below the
// top. A tap on an editable text view makes it the first responder (when its delegate agrees); it
// then takes the keyboard's keys at the end of the text, and the return key types a line feed.
class TextView : public ScrollView, public Tintable, public TextInput {
public:
    static std::shared_ptr<TextView> create(const Rect& frame = {});

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);

    EdgeInsets textContainerInset() const { return m_inset; }
    void setTextContainerInset(const EdgeInsets& inset);
    Float lineFragmentPadding() const { return m_lineFragmentPadding; }
    void setLineFragmentPadding(Float padding);
    // Where the first line's text starts and how wide lines are, in content coordinates.
    Rect textRect() const;

    std::shared_ptr<TextViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);

    bool isEditing() const { return m_editing; }

    void setTintColor(std::optional<Color> color);
    std::optional<Color> ownTintColor() const override { return m_tintColor; }

    // Called, for every text view of the process, each time a text view's bounds change size
    // (process-wide, like an extension of the class; one handler, replaced by the next).
    static void setBoundsSizeDidChangeHandler(std::function<void(TextView&)> handler);

    // TextInput.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void returnKey() override;
    bool hasText() const override { return !m_text.empty(); }

    bool canBecomeFirstResponder() override;
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() override;
    bool resignFirstResponder() override;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    // A tap on an editable text view is the text view's: the tap recognizers around it stand back.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& dirtyRect) override;

protected:
    explicit TextView(const Rect& frame);

private:
    void typed(std::string newText);
    void textChanged();
    // The height the text needs in the current width.
    Float textHeight(Float containerWidth) const;

    std::string m_text;
    Font m_font { Font::systemFont(12) };
    Color m_textColor { Color::blackColor() };
    TextAlignment m_alignment { TextAlignment::natural };
    bool m_editable { true };
    EdgeInsets m_inset { 8, 0, 8, 0 };
    Float m_lineFragmentPadding { 5 };
    std::weak_ptr<TextViewDelegate> m_delegate;
    bool m_editing { false };
    bool m_touchStarted { false };
    std::optional<Color> m_tintColor;
    Size m_laidOutSize;
};

}  // namespace platform
