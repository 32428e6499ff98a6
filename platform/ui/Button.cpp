/*
 * Keeps a button's titles, title colours, images and background images in maps keyed by control
 * state, each read with a fall-back to the normal state. updateContent pushes the current state's
 * values into the title label and the image view; it runs on changes of title, title colour,
 * image, the adjust switches, state and superview, and on layout. Layout centres the image and the
 * title side by side; draw paints the background image and, when asked, a glow while pressed.
 */
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform {

namespace {

constexpr Float titleVerticalPadding = 6;
constexpr double systemHighlightAlpha = 0.2;
constexpr Color pressedImageOverlay = Color::rgba(0, 0, 0, 0.33);
constexpr Color disabledImageOverlay = Color::rgba(1, 1, 1, 0.4);
constexpr Color systemDisabledTitleColor = Color::rgba(0.6, 0.6, 0.6, 1);

// A state's bits are its map key, so a combined state such as selected and highlighted has its own
// entries.
unsigned key(ControlState state) {
    return static_cast<unsigned>(state);
}

}  // namespace

std::shared_ptr<Button> Button::create(ButtonType type, const Rect& frame) {
    // Subviews are added and filled only once the button is held by a shared pointer, after
    // construction.
    auto button = std::shared_ptr<Button>(new Button(type, frame));
    button->addSubview(button->m_imageView);
    button->addSubview(button->m_titleLabel);
    button->updateContent();
    return button;
}

Button::Button(ButtonType type, const Rect& frame)
    : Control(frame), m_type(type), m_titleLabel(Label::create()), m_imageView(ImageView::create()) {
    m_titleLabel->setFont(Font::systemFont(15));
    m_titleLabel->setTextAlignment(TextAlignment::center);
    m_titleLabel->setLineBreakMode(LineBreakMode::byTruncatingMiddle);
    m_imageView->setRendersAsTemplate(type == ButtonType::system);
}

template <typename T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& values, ControlState state) {
    // Tries the exact state, then the normal state, then gives none. Example: with values only for
    // normal and selected, selected plus highlighted gets the normal value, not the selected one.
    if (auto found = values.find(key(state)); found != values.end()) {
        return found->second;
    }
    if (auto normal = values.find(key(ControlState::normal)); normal != values.end()) {
        return normal->second;
    }
    return std::nullopt;
}

// ---- Per-state values

void Button::setTitle(std::optional<std::string> title, ControlState state) {
    assertMainThread();
    // Passing none removes the state's own title, so that state falls back to the normal one.
    if (title) {
        m_titles[key(state)] = std::move(*title);
    } else {
        m_titles.erase(key(state));
    }
    updateContent();
    // The title changes the button's content size, so layout runs again; a title colour alone only
    // needs updateContent.
    setNeedsLayout();
}

std::optional<std::string> Button::titleForState(ControlState state) const {
    return lookup(m_titles, state);
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
    if (color) {
        m_titleColors[key(state)] = *color;
    } else {
        m_titleColors.erase(key(state));
    }
    updateContent();
}

std::optional<Color> Button::titleColorForState(ControlState state) const {
    return lookup(m_titleColors, state);
}

void Button::setImage(std::shared_ptr<Image> image, ControlState state) {
    assertMainThread();
    if (image) {
        m_images[key(state)] = std::move(image);
    } else {
        m_images.erase(key(state));
    }
    updateContent();
    setNeedsLayout();
}

std::shared_ptr<Image> Button::imageForState(ControlState state) const {
    return lookup(m_images, state).value_or(nullptr);
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, ControlState state) {
    if (image) {
        m_backgroundImages[key(state)] = std::move(image);
    } else {
        m_backgroundImages.erase(key(state));
    }
    // Background images are painted only in draw, so a redisplay is enough.
    setNeedsDisplay();
}

std::shared_ptr<Image> Button::backgroundImageForState(ControlState state) const {
    return lookup(m_backgroundImages, state).value_or(nullptr);
}

Color Button::currentTitleColor() const {
    ControlState s = state();
    // Order: the state's or the normal state's own colour, then white for a custom button, then
    // the tint while enabled and a fixed grey when disabled.
    if (auto own = titleColorForState(s)) {
        return *own;
    }
    if (m_type == ButtonType::custom) {
        return Color::whiteColor();
    }
    return isEnabled() ? tintColor() : systemDisabledTitleColor;
}

void Button::setShowsTouchWhenHighlighted(bool on) {
    m_showsTouch = on;
    setNeedsDisplay();
}

void Button::setAdjustsImageWhenHighlighted(bool on) {
    m_adjustsWhenHighlighted = on;
    updateContent();
}

void Button::setAdjustsImageWhenDisabled(bool on) {
    m_adjustsWhenDisabled = on;
    updateContent();
}

// ---- State

void Button::stateDidChange() {
    updateContent();
    Control::stateDidChange();
}

void Button::didMoveToSuperview() {
    // The tint may now come from elsewhere.
    updateContent();
}

void Button::updateContent() {
    ControlState s = state();
    auto title = currentTitle();
    m_titleLabel->setText(title.value_or(std::string {}));
    // An empty title hides the label as well, so sizeThatFits and layout give it no room.
    m_titleLabel->setHidden(!title || title->empty());
    m_titleLabel->setTextColor(currentTitleColor());

    auto image = currentImage();
    m_imageView->setImage(image);
    m_imageView->setHidden(!image);

    std::optional<Color> overlay;
    if (m_type == ButtonType::custom) {
        // The overlay is skipped when the current state has its own image, so an image set for the
        // pressed or disabled state shows as drawn; pressed wins over disabled.
        bool ownImage = m_images.contains(key(s));
        if (isHighlighted() && m_adjustsWhenHighlighted && !ownImage) {
            overlay = pressedImageOverlay;
        } else if (!isEnabled() && m_adjustsWhenDisabled && !ownImage) {
            overlay = disabledImageOverlay;
        }
    }
    m_imageView->setOverlayColor(overlay);

    // A system button fades its content while it is pressed.
    double alpha = m_type == ButtonType::system && isHighlighted() ? systemHighlightAlpha : 1.0;
    m_titleLabel->setAlpha(alpha);
    m_imageView->setAlpha(alpha);
}

// ---- Layout and drawing

Size Button::sizeThatFits(Size) const {
    // Example: a 20 by 20 image and a 50 by 18 title give a height of 30, the title plus 6 above
    // and below, and a size of 70 by 30.
    Size image = m_imageView->image() ? m_imageView->image()->size() : Size {};
    Size title = m_titleLabel->isHidden() ? Size {} : m_titleLabel->sizeThatFits({});
    Float height = std::max(image.height, title.height);
    if (title.height > 0) {
        height = std::max(height, title.height + 2 * titleVerticalPadding);
    }
    return { std::ceil(image.width + title.width), std::ceil(height) };
}

void Button::layoutSubviews() {
    // Refreshes the content first, so the image and the label visibility measured below are
    // current.
    updateContent();
    Rect b = bounds();
    Size image;
    if (auto current = m_imageView->image()) {
        // The image is shrunk to the bounds, and the title gets only the width the image leaves,
        // never below zero.
        image = { std::min(current->size().width, b.width()), std::min(current->size().height, b.height()) };
    }
    Size title;
    if (!m_titleLabel->isHidden()) {
        title = m_titleLabel->sizeThatFits({});
        title.width = std::max(0.0, std::min(title.width, b.width() - image.width));
        title.height = std::min(title.height, b.height());
    }
    // Example: bounds 100 wide from x 0, image 20 and title 50: x is 15, the image sits at 15 and
    // the title at 35, both centred vertically.
    Float x = b.x() + std::round((b.width() - image.width - title.width) / 2);
    m_imageView->setFrame(
        { x, b.y() + std::round((b.height() - image.height) / 2), image.width, image.height });
    m_titleLabel->setFrame(
        { x + image.width, b.y() + std::round((b.height() - title.height) / 2), title.width, title.height });
}

void Button::draw(GraphicsContext& context, const Rect&) {
    Rect b = bounds();
    if (auto background = currentBackgroundImage()) {
        context.drawImage(*background, b);
    }
    if (m_showsTouch && isHighlighted()) {
        // A soft white glow, strongest in the middle.
        Float radius = std::min<Float>(20, std::max(b.width(), b.height()) / 2);
        cairo_t* cr = context.cairoContext();
        // Saved and restored around the fill so the glow's source does not stay on the context for
        // later drawing.
        cairo_save(cr);
        cairo_pattern_t* glow =
            cairo_pattern_create_radial(b.midX(), b.midY(), 0, b.midX(), b.midY(), radius);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.9 * context.alpha());
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
        cairo_set_source(cr, glow);
        cairo_arc(cr, b.midX(), b.midY(), radius, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
        cairo_restore(cr);
    }
}

}  // namespace platform
