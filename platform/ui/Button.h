#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace platform {

class ImageView;
class Label;

// system: titles and images in the tint colour, faded while pressed. custom: titles white by default,
// images as drawn, darkened while pressed.
enum class ButtonType { custom, system };

// A control that shows a title, an image and a background image for each state, with the image and
// the title side by side, centred. A state without its own value shows the normal state's, so a
// selected button that is pressed shows its normal values unless values were set
// for the combined state (ControlState::selected | ControlState::highlighted).
class Button : public Control {
public:
    static std::shared_ptr<Button> create(ButtonType type = ButtonType::custom, const Rect& frame = {});

    ButtonType buttonType() const { return m_type; }

    void setTitle(std::optional<std::string> title, ControlState state = ControlState::normal);
    std::optional<std::string> titleForState(ControlState state) const;
    void setTitleColor(std::optional<Color> color, ControlState state = ControlState::normal);
    std::optional<Color> titleColorForState(ControlState state) const;
    void setImage(std::shared_ptr<Image> image, ControlState state = ControlState::normal);
    std::shared_ptr<Image> imageForState(ControlState state) const;
    void setBackgroundImage(std::shared_ptr<Image> image, ControlState state = ControlState::normal);
    std::shared_ptr<Image> backgroundImageForState(ControlState state) const;

    // What the current state shows.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    Color currentTitleColor() const;
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The label that shows the title (set its font here) and the image view that shows the image
    // (set its content mode here).
    const std::shared_ptr<Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ImageView>& imageView() const { return m_imageView; }

    // A soft glow in the middle of the button while it is pressed.
    bool showsTouchWhenHighlighted() const { return m_showsTouch; }
    void setShowsTouchWhenHighlighted(bool on);
    bool adjustsImageWhenHighlighted() const { return m_adjustsWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool on);
    bool adjustsImageWhenDisabled() const { return m_adjustsWhenDisabled; }
    void setAdjustsImageWhenDisabled(bool on);

    // Room for the image and the title side by side (a titled button gets some room above and below).
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& dirtyRect) override;

protected:
    Button(ButtonType type, const Rect& frame);
    void stateDidChange() override;
    void didMoveToSuperview() override;

private:
    template <typename T>
    static std::optional<T> lookup(const std::map<unsigned, T>& values, ControlState state);
    // Puts the current state's title, colours and image into the label and the image view.
    void updateContent();

    ButtonType m_type;
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, Color> m_titleColors;
    std::map<unsigned, std::shared_ptr<Image>> m_images;
    std::map<unsigned, std::shared_ptr<Image>> m_backgroundImages;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
    bool m_showsTouch { false };
    bool m_adjustsWhenHighlighted { true };
    bool m_adjustsWhenDisabled { true };
};

}  // namespace platform
