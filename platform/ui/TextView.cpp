/*
 * Lays out, edits and draws the multi-line text of a TextView. Setters that change the text's size
 * call textChanged, which asks for layout and display; layoutSubviews sets the scroll content size
 * from textRect and runs the process-wide size handler; draw renders the text with TextLayout and
 * a caret measured with Pango. Editing starts when a touch that began on the view ends inside it
 * and becomeFirstResponder succeeds; after that, insertText, deleteBackward and returnKey pass the
 * proposed text to typed, where the delegate may refuse it. Delegate callbacks run while a strong
 * reference from shared_from_this keeps the view alive.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PangoSupport.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/Touch.h"

namespace platform {

namespace {

// Drawn width of the caret in points; draw also uses it to keep the caret near the right edge.
constexpr Float caretWidth = 2;

std::function<void(TextView&)>& boundsSizeHandler() {
    // One handler for every text view, kept in a function-local static;
    // setBoundsSizeDidChangeHandler replaces it.
    static std::function<void(TextView&)> handler;
    return handler;
}

// The caret's rectangle at the end of `text` laid out in `width` with `font` (layout coordinates).
Rect caretAtEnd(const std::string& text, const Font& font, Float width, TextAlignment alignment) {
    PangoLayout* layout = pango_layout_new(pango_support::measuringContext());
    // Pango needs valid UTF-8, so invalid bytes are replaced first; the caret index must then be
    // the byte length of the repaired string, which can differ from text.size().
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    int end = static_cast<int>(std::strlen(valid));
    g_free(valid);
    auto description = font.pangoDescription();
    pango_layout_set_font_description(layout, description.get());
    // Pango widths are in Pango units, PANGO_SCALE per point; a width of zero or less gives -1,
    // which turns wrapping off.
    pango_layout_set_width(layout, width > 0 ? static_cast<int>(std::lround(width * PANGO_SCALE)) : -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // Natural and every other alignment not listed lay out left-aligned.
    pango_layout_set_alignment(layout, alignment == TextAlignment::center  ? PANGO_ALIGN_CENTER
                                       : alignment == TextAlignment::right ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);
    PangoRectangle strong {};
    // The strong cursor at the end byte index gives the caret's position; the weak cursor is not
    // asked for.
    pango_layout_get_cursor_pos(layout, end, &strong, nullptr);
    g_object_unref(layout);
    Float unit = PANGO_SCALE;
    Float height = strong.height / unit;
    // A layout can report no cursor height, so the font's line height keeps the caret visible.
    if (height <= 0) {
        height = font.lineHeight();
    }
    // Dividing by PANGO_SCALE converts back to points, e.g. an x of 10240 units becomes 10.
    return { strong.x / unit, strong.y / unit, caretWidth, height };
}

}  // namespace

std::shared_ptr<TextView> TextView::create(const Rect& frame) {
    auto view = std::shared_ptr<TextView>(new TextView(frame));
    view->installPanRecognizer();
    return view;
}

TextView::TextView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::whiteColor());
}

void TextView::setBoundsSizeDidChangeHandler(std::function<void(TextView&)> handler) {
    boundsSizeHandler() = std::move(handler);
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
    // TextViewDelegate is also a ScrollViewDelegate, so the same object is handed to the scroll
    // view.
    m_delegate = delegate;
    ScrollView::setDelegate(std::move(delegate));
}

void TextView::setTintColor(std::optional<Color> color) {
    m_tintColor = color;
    // Redraws this view and its subviews, since they may inherit this tint.
    tintColorDidChange(*this);
}

void TextView::textChanged() {
    setNeedsLayout();
    setNeedsDisplay();
}

void TextView::setText(std::string text) {
    assertMainThread();
    // Equal text returns early, avoiding a needless layout; setText never asks or tells the
    // delegate.
    if (text == m_text) {
        return;
    }
    m_text = std::move(text);
    textChanged();
}

void TextView::setFont(const Font& font) {
    m_font = font;
    textChanged();
}

void TextView::setTextColor(const Color& color) {
    m_textColor = color;
    // Colour and alignment leave the text's height unchanged, so only a redraw is asked for.
    setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment) {
    m_alignment = alignment;
    setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
    m_editable = editable;
    // A view that can no longer be edited gives up the keyboard.
    if (!editable && isFirstResponder()) {
        resignFirstResponder();
    }
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
    m_inset = inset;
    textChanged();
}

void TextView::setLineFragmentPadding(Float padding) {
    m_lineFragmentPadding = padding;
    textChanged();
}

Rect TextView::textRect() const {
    // The width never goes below zero; e.g. bounds 320 wide, zero side insets and padding 5 give x
    // 5 and width 310.
    Float width = std::max(0.0, bounds().width() - m_inset.left - m_inset.right - 2 * m_lineFragmentPadding);
    return { m_inset.left + m_lineFragmentPadding, m_inset.top, width, textHeight(width) };
}

Float TextView::textHeight(Float containerWidth) const {
    if (m_text.empty()) {
        // An empty text still takes one line, so the caret has room.
        return std::ceil(m_font.lineHeight());
    }
    TextLayout layout(m_text, m_font);
    layout.setNumberOfLines(0);
    layout.setLineBreakMode(LineBreakMode::byWordWrapping);
    Float height = layout.sizeThatFits(containerWidth).height;
    if (m_text.back() == '\n') {
        height += m_font.lineHeight();  // the caret's empty line after a final line feed
    }
    return height;
}

Size TextView::sizeThatFits(Size size) const {
    Float containerWidth =
        std::max(0.0, size.width - m_inset.left - m_inset.right - 2 * m_lineFragmentPadding);
    // E.g. a text height of 40.2 with top and bottom insets of 8 gives ceil(56.2) = 57.
    return { size.width, std::ceil(textHeight(containerWidth) + m_inset.top + m_inset.bottom) };
}

void TextView::layoutSubviews() {
    Size size = bounds().size;
    Rect text = textRect();
    setContentSize({ size.width, text.height() + m_inset.top + m_inset.bottom });
    // The handler runs only when the size differs from the one seen at the last layout, not on
    // every pass.
    if (size != m_laidOutSize) {
        m_laidOutSize = size;
        if (auto handler = boundsSizeHandler()) {
            handler(*this);
        }
    }
}

// ---- Editing

bool TextView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    // Only tap recognizers on other views are refused, and only while editable; the view's own and
    // non-tap recognizers get the scroll view's answer.
    if (m_editable && dynamic_cast<TapGestureRecognizer*>(&recognizer) != nullptr &&
        recognizer.view().get() != this) {
        return false;
    }
    return ScrollView::gestureRecognizerShouldBegin(recognizer);
}

bool TextView::canBecomeFirstResponder() {
    return m_editable;
}

bool TextView::becomeFirstResponder() {
    assertMainThread();
    if (isFirstResponder()) {
        return true;
    }
    if (!canBecomeFirstResponder()) {
        return false;
    }
    auto self = shared_from_this();
    if (auto delegate = this->delegate(); delegate && !delegate->textViewShouldBeginEditing(*this)) {
        return false;
    }
    // m_editing is set only after the base class accepts, so a refusal by the delegate or the base
    // leaves the view unchanged.
    if (!ScrollView::becomeFirstResponder()) {
        return false;
    }
    m_editing = true;
    setNeedsDisplay();
    if (auto delegate = this->delegate()) {
        delegate->textViewDidBeginEditing(*this);
    }
    return true;
}

bool TextView::canResignFirstResponder() {
    // The delegate is asked only while editing; a view not editing may always resign.
    if (!m_editing) {
        return true;
    }
    auto delegate = this->delegate();
    return !delegate || delegate->textViewShouldEndEditing(*this);
}

bool TextView::resignFirstResponder() {
    assertMainThread();
    // Read before the base call, which ends first-responder status; textViewDidEndEditing follows
    // only if the view was editing as first responder.
    bool wasEditing = m_editing && isFirstResponder();
    if (!ScrollView::resignFirstResponder()) {
        return false;
    }
    if (!wasEditing) {
        return true;
    }
    m_editing = false;
    setNeedsDisplay();
    if (auto delegate = this->delegate()) {
        delegate->textViewDidEndEditing(*this);
    }
    return true;
}

void TextView::touchesBegan(const TouchSet&, const Event&) {
    // Pairs with touchesEnded, so a cancelled touch cannot start editing.
    m_touchStarted = true;
}

void TextView::touchesCancelled(const TouchSet&, const Event&) {
    m_touchStarted = false;
}

void TextView::touchesEnded(const TouchSet& touches, const Event&) {
    if (!m_touchStarted) {
        return;
    }
    m_touchStarted = false;
    if (!m_editable || touches.empty()) {
        return;
    }
    // Only the first touch counts, and only if it ends inside the bounds.
    if (bounds().contains(touches.front()->locationInView(this))) {
        becomeFirstResponder();
    }
}

void TextView::typed(std::string newText) {
    // Keys arriving while not editing are dropped.
    if (!m_editing) {
        return;
    }
    auto self = shared_from_this();
    if (auto delegate = this->delegate(); delegate && !delegate->shouldChangeTextInRange(*this, newText)) {
        return;
    }
    m_text = std::move(newText);
    textChanged();
    if (auto delegate = this->delegate()) {
        delegate->textViewDidChange(*this);
    }
}

void TextView::insertText(const std::string& text) {
    assertMainThread();
    if (!text.empty()) {
        // Empty input is ignored, so the delegate is never asked about an unchanged text.
        typed(m_text + text);
    }
}

void TextView::deleteBackward() {
    assertMainThread();
    if (!m_text.empty()) {
        typed(text_editing::withoutLastCharacter(m_text));
    }
}

void TextView::returnKey() {
    // Unlike a text field, the return key just types a line feed.
    insertText("\n");
}

// ---- Drawing

void TextView::draw(GraphicsContext& context, const Rect&) {
    Rect area = textRect();
    if (!m_text.empty()) {
        TextLayout layout(m_text, m_font, m_textColor);
        layout.setNumberOfLines(0);
        layout.setLineBreakMode(LineBreakMode::byWordWrapping);
        layout.setAlignment(m_alignment);
        layout.setWidth(area.width());
        layout.draw(context, area.origin);
    }
    if (m_editing) {
        Rect caret = caretAtEnd(m_text, m_font, area.width(), m_alignment);
        caret = caret.offsetBy(area.x(), area.y());
        // The caret may reach lineFragmentPadding past the text area's right edge but no further:
        // with area x 5 and width 310, maxX is 315 and x is capped at 315 - 2 + 5 = 318.
        caret.origin.x = std::min(caret.x(), area.maxX() - caretWidth + m_lineFragmentPadding);
        context.fillRect(caret, effectiveTintColor(*this));
    }
}

}  // namespace platform
