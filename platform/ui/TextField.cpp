/*
 * A single-line editable text control. Editing begins through becomeFirstResponder, which a tap
 * ending inside the field also calls, and the delegate is asked first. While m_editing is set,
 * insertText and deleteBackward build the whole new text and pass it to typed, where the delegate
 * may veto it before it is stored and editingChanged is sent. The return key runs through the
 * delegate and the editingDidEndOnExit actions, and resigning ends editing with delegate notice
 * and editingDidEnd. Layout places an optional left view whose visibility follows its mode and the
 * editing state, and draw renders the border, the text or placeholder, and a caret while editing.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextFieldDelegate.h"

namespace platform {

namespace {

constexpr Color placeholderColor = Color::rgba(0.7, 0.7, 0.72, 1);
constexpr Float caretWidth = 2;

}  // namespace

std::shared_ptr<TextField> TextField::create(const Rect& frame) {
    return std::shared_ptr<TextField>(new TextField(frame));
}

TextField::TextField(const Rect& frame) : Control(frame) {}

void TextField::setText(std::string text) {
    assertMainThread();
    // setText neither asks the delegate nor sends editingChanged, and equal text does not even
    // redraw.
    if (text == m_text) {
        return;
    }
    m_text = std::move(text);
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
    m_placeholder = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setFont(const Font& font) {
    m_font = font;
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& color) {
    m_textColor = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment) {
    m_alignment = alignment;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
    m_borderStyle = style;
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
    // The old left view is removed from the field before the new one is added.
    if (view == m_leftView) {
        return;
    }
    if (m_leftView) {
        m_leftView->removeFromSuperview();
    }
    m_leftView = std::move(view);
    if (m_leftView) {
        addSubview(m_leftView);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    m_leftViewMode = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

// Both layoutSubviews (to hide the view) and textRect (to shift the text) use this, so the two
// stay in step.
bool TextField::leftViewShows() const {
    if (!m_leftView) {
        return false;
    }
    switch (m_leftViewMode) {
        case TextFieldViewMode::never:
            return false;
        case TextFieldViewMode::whileEditing:
            return m_editing;
        case TextFieldViewMode::unlessEditing:
            return !m_editing;
        case TextFieldViewMode::always:
            return true;
    }
    return false;
}

Float TextField::horizontalPadding() const {
    switch (m_borderStyle) {
        case TextBorderStyle::none:
            return 0;
        case TextBorderStyle::line:
            return 2;
        case TextBorderStyle::bezel:
        case TextBorderStyle::roundedRect:
            return 7;
    }
    return 0;
}

Rect TextField::textRect() const {
    Rect b = bounds();
    Float left = horizontalPadding();
    if (leftViewShows()) {
        // The text starts after the left view when that is wider than the padding: with
        // roundedRect padding 7 and a left view at x 0 that is 20 wide, the text starts at 20.
        left = std::max(left, m_leftView->frame().maxX() - b.x());
    }
    Float right = horizontalPadding();
    // The right padding equals the border padding, and the width never goes below 0: a 100-wide
    // roundedRect field with no left view gives x 7 and width 86.
    return { b.x() + left, b.y(), std::max(0.0, b.width() - left - right), b.height() };
}

void TextField::layoutSubviews() {
    if (!m_leftView) {
        return;
    }
    Rect b = bounds();
    Size size = m_leftView->bounds().size;
    // The left view keeps its own size, pinned to the left edge and centred vertically with
    // rounding: a 16-tall view in a 30-tall field gets y 7.
    m_leftView->setFrame(
        { b.x(), b.y() + std::round((b.height() - size.height) / 2), size.width, size.height });
    // When the mode says no, the view stays a subview and is only hidden.
    m_leftView->setHidden(!leftViewShows());
}

// ---- Editing

bool TextField::canBecomeFirstResponder() {
    return isEnabled();
}

bool TextField::becomeFirstResponder() {
    assertMainThread();
    // Already first responder: returns true without asking the delegate or sending the begin
    // notices again.
    if (isFirstResponder()) {
        return true;
    }
    if (!canBecomeFirstResponder()) {
        return false;
    }
    if (auto delegate = this->delegate(); delegate && !delegate->textFieldShouldBeginEditing(*this)) {
        return false;
    }
    // m_editing is set only after the base class accepts the change, so a refused change leaves
    // the field not editing.
    if (!Control::becomeFirstResponder()) {
        return false;
    }
    m_editing = true;
    setNeedsLayout();
    setNeedsDisplay();
    if (auto delegate = this->delegate()) {
        delegate->textFieldDidBeginEditing(*this);
    }
    sendActions(ControlEvent::editingDidBegin);
    return true;
}

bool TextField::canResignFirstResponder() {
    // When not editing, the delegate is not asked.
    if (!m_editing) {
        return true;
    }
    auto delegate = this->delegate();
    return !delegate || delegate->textFieldShouldEndEditing(*this);
}

bool TextField::resignFirstResponder() {
    assertMainThread();
    // Recorded before the base call, so the end notices below go out only if the field was both
    // editing and first responder when it was asked to resign.
    bool wasEditing = m_editing && isFirstResponder();
    if (!Control::resignFirstResponder()) {
        return false;
    }
    if (!wasEditing) {
        return true;
    }
    m_editing = false;
    setNeedsLayout();
    setNeedsDisplay();
    if (auto delegate = this->delegate()) {
        delegate->textFieldDidEndEditing(*this);
    }
    sendActions(ControlEvent::editingDidEnd);
    return true;
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event) {
    // Sampled before the base class handles the end of the touch.
    bool tracking = isTracking();
    Control::touchesEnded(touches, event);
    if (tracking && isTouchInside() && isEnabled()) {
        becomeFirstResponder();
    }
}

// Takes the whole proposed text rather than a change, and the delegate sees that whole text. Input
// is dropped when the field is not editing.
void TextField::typed(std::string newText) {
    if (!m_editing) {
        return;
    }
    if (auto delegate = this->delegate();
        delegate && !delegate->shouldChangeCharactersInRange(*this, newText)) {
        return;
    }
    m_text = std::move(newText);
    setNeedsDisplay();
    sendActions(ControlEvent::editingChanged);
}

void TextField::insertText(const std::string& text) {
    assertMainThread();
    if (text.empty()) {
        return;
    }
    typed(m_text + text);
}

void TextField::deleteBackward() {
    assertMainThread();
    if (m_text.empty()) {
        return;
    }
    // A multi-byte UTF-8 character such as "é" is removed whole, not byte by byte.
    typed(text_editing::withoutLastCharacter(m_text));
}

void TextField::returnKey() {
    assertMainThread();
    if (!m_editing) {
        return;
    }
    auto self = shared_from_this();  // the delegate may let go of the field
    if (auto delegate = this->delegate(); delegate && !delegate->textFieldShouldReturn(*this)) {
        return;
    }
    // Whether editingDidEndOnExit actions exist is read before they run. The field resigns only if
    // they exist, so without them the return key leaves editing on.
    bool endsEditing = hasActions(ControlEvent::editingDidEndOnExit);
    sendActions(ControlEvent::editingDidEndOnExit);
    if (endsEditing && isFirstResponder()) {
        resignFirstResponder();
    }
}

// ---- Drawing

void TextField::draw(GraphicsContext& context, const Rect&) {
    Rect b = bounds();
    switch (m_borderStyle) {
        case TextBorderStyle::none:
            break;
        case TextBorderStyle::line:
            context.strokeRect(b.insetBy(0.5, 0.5), Color::darkGrayColor(), 1);
            break;
        case TextBorderStyle::bezel:
            context.fillRect(b, Color::whiteColor());
            context.strokeRect(b.insetBy(0.5, 0.5), Color::grayColor(), 1);
            context.fillRect({ b.x(), b.y(), b.width(), 1.5 }, Color::darkGrayColor());
            break;
        case TextBorderStyle::roundedRect:
            context.fillRoundedRect(b, 5, Color::whiteColor());
            context.strokeRoundedRect(b.insetBy(0.25, 0.25), 5, Color::rgba(0.8, 0.8, 0.8, 1), 0.5);
            break;
    }
    Rect area = textRect();
    bool showsPlaceholder = m_text.empty();
    TextLayout layout(showsPlaceholder ? m_placeholder : m_text, m_font,
                      showsPlaceholder ? placeholderColor : m_textColor);
    layout.setAlignment(m_alignment);
    layout.setNumberOfLines(1);
    // While editing the text is clipped; otherwise its end is truncated.
    layout.setLineBreakMode(m_editing ? LineBreakMode::byClipping : LineBreakMode::byTruncatingTail);
    layout.setWidth(area.width());
    // The height is at least the font's line height, so empty text and the caret sit at the same
    // vertical position as text would.
    Float lineHeight = std::max(layout.size().height, m_font.lineHeight());
    Float y = area.y() + std::round((area.height() - lineHeight) / 2);
    // When both the text and the placeholder are empty, nothing is drawn.
    if (!layout.text().empty()) {
        layout.draw(context, { area.x(), y });
    }
    if (m_editing) {
        // The caret stands at the end of the text.
        Float x = area.x();
        if (!showsPlaceholder) {
            TextLayout measure(m_text, m_font);
            // The width of the whole text, measured apart from the clipped layout.
            Float width = measure.sizeThatFits(0).width;
            switch (m_alignment) {
                case TextAlignment::center:
                    // With centred text the caret goes at the right end of the text: in a 200-wide
                    // area with 80-wide text, x moves by 140.
                    x += (area.width() + width) / 2;
                    break;
                case TextAlignment::right:
                    x += area.width();
                    break;
                default:
                    x += width;
                    break;
            }
        } else if (m_alignment == TextAlignment::center) {
            x += area.width() / 2;
        } else if (m_alignment == TextAlignment::right) {
            x += area.width();
        }
        // Keeps the whole caret inside the area: with right alignment in an area 200 wide, the
        // caret starts 198 in.
        x = std::min(x, area.maxX() - caretWidth);
        context.fillRect({ x, y, caretWidth, lineHeight }, tintColor());
    }
}

}  // namespace platform
