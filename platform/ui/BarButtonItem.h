#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace platform {

class View;

// plain: the bar's regular font; done: the same in a bolder weight.
enum class BarButtonItemStyle { plain, done };

// A button of a navigation bar: a title, an image or a custom view, with a style, a tint colour, an
// enabled switch and an action run when it is tapped. The item is not a view: the bar that shows it
// makes a button for it (or shows its custom view, tinted with the item's tint) and follows its
// changes.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem& sender)>;

    static std::shared_ptr<BarButtonItem> create(std::string title,
                                                 BarButtonItemStyle style = BarButtonItemStyle::plain,
                                                 Action action = {});
    static std::shared_ptr<BarButtonItem> create(std::shared_ptr<Image> image,
                                                 BarButtonItemStyle style = BarButtonItemStyle::plain,
                                                 Action action = {});
    static std::shared_ptr<BarButtonItem> createWithCustomView(std::shared_ptr<View> customView);

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title);
    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    const std::shared_ptr<View>& customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<View> view);
    BarButtonItemStyle style() const { return m_style; }
    void setStyle(BarButtonItemStyle style);
    const std::optional<Color>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<Color> color);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    void setAction(Action action) { m_action = std::move(action); }
    // Runs `fn(target, sender)` on a tap while `target` lives (held weakly, as the platform holds
    // its targets).
    template <typename T, typename Fn>
    void setTarget(const std::shared_ptr<T>& target, Fn fn) {
        std::weak_ptr<T> weak = target;
        m_action = [weak, fn = std::move(fn)](BarButtonItem& sender) {
            if (auto strong = weak.lock()) {
                fn(*strong, sender);
            }
        };
    }
    bool hasAction() const { return static_cast<bool>(m_action); }
    // Runs the action (what a tap on the item does, when the item is enabled).
    void performAction();

    // For the bar that shows the item: called after every change.
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    BarButtonItem() = default;
    void changed();

    std::optional<std::string> m_title;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<View> m_customView;
    BarButtonItemStyle m_style { BarButtonItemStyle::plain };
    std::optional<Color> m_tintColor;
    bool m_enabled { true };
    Action m_action;
    std::function<void()> m_changed;
};

}  // namespace platform
