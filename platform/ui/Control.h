#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Tintable.h"
#include "platform/ui/View.h"

namespace platform {

// The states a control shows; a combination of flags (normal is none of them).
enum class ControlState : unsigned {
    normal = 0,
    highlighted = 1U << 0,
    disabled = 1U << 1,
    selected = 1U << 2,
};
constexpr ControlState operator|(ControlState a, ControlState b) {
    return static_cast<ControlState>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasFlag(ControlState state, ControlState flag) {
    return (static_cast<unsigned>(state) & static_cast<unsigned>(flag)) != 0;
}

// What happened to a control; actions are registered for one or more of these (a combination).
enum class ControlEvent : unsigned {
    touchDown = 1U << 0,
    touchDragInside = 1U << 2,
    touchDragOutside = 1U << 3,
    touchDragEnter = 1U << 4,
    touchDragExit = 1U << 5,
    touchUpInside = 1U << 6,
    touchUpOutside = 1U << 7,
    touchCancel = 1U << 8,
    valueChanged = 1U << 12,
    editingDidBegin = 1U << 16,
    editingChanged = 1U << 17,
    editingDidEnd = 1U << 18,
    editingDidEndOnExit = 1U << 19,
    allTouchEvents = 0x0FFFU,
    allEditingEvents = 0xF0000U,
    allEvents = 0xFFFFFFFFU,
};
constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
    return static_cast<ControlEvent>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasFlag(ControlEvent events, ControlEvent event) {
    return (static_cast<unsigned>(events) & static_cast<unsigned>(event)) != 0;
}

// The base of the interactive controls: enabled, selected and highlighted states, and target-action.
//
// Touches: a touch that lands on an enabled control is tracked by it (touchDown, highlighted while the
// finger stays within the bounds grown by touchMargin on every side), and ends in touchUpInside
// when it lifts there, touchUpOutside otherwise; a cancelled touch sends touchCancel. A disabled
// control takes no touches at all: hit testing passes it over, so they reach what lies below it.
// A control keeps its taps from the tap recognizers of the views around it.
class Control : public View, public Tintable {
public:
    using Action = std::function<void(Control& sender)>;
    using ActionId = std::size_t;

    // How far outside its bounds a tracked touch still counts as inside.
    static constexpr Float touchMargin = 70;

    static std::shared_ptr<Control> create(const Rect& frame = {});

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    ControlState state() const;
    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    // Runs `action` for each of `events`. Answers an id for removeAction.
    ActionId addAction(ControlEvent events, Action action);
    // Runs `fn(target, sender)` for each of `events` while `target` lives; the control holds the
    // target weakly, as the platform holds its targets.
    template <typename T, typename Fn>
    ActionId addTarget(const std::shared_ptr<T>& target, ControlEvent events, Fn fn) {
        std::weak_ptr<T> weak = target;
        return addActionFor(target.get(), events, [weak, fn = std::move(fn)](Control& sender) {
            if (auto strong = weak.lock()) {
                fn(*strong, sender);
            }
        });
    }
    void removeAction(ActionId id);
    // Removes every action of `target` (added with addTarget) for any of `events`.
    void removeTarget(const void* target, ControlEvent events = ControlEvent::allEvents);
    void removeAllActions();
    // Whether any action is registered for `event`.
    bool hasActions(ControlEvent event) const;
    // Runs the actions registered for any of `events`, in the order they were added.
    void sendActions(ControlEvent events);

    // Tint colour: the own one, else the one inherited from the superviews.
    void setTintColor(std::optional<Color> color);
    std::optional<Color> ownTintColor() const override { return m_tintColor; }
    Color tintColor() const { return effectiveTintColor(*this); }

    std::shared_ptr<View> hitTest(Point point, const Event* event) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    explicit Control(const Rect& frame);
    // Hook: the state changed (enabled, selected or highlighted); the default redraws.
    virtual void stateDidChange();

private:
    struct Entry {
        ActionId id;
        ControlEvent events;
        const void* target;
        Action action;
    };
    ActionId addActionFor(const void* target, ControlEvent events, Action action);
    bool touchIsInside(const TouchSet& touches) const;

    std::vector<Entry> m_actions;
    ActionId m_nextId { 1 };
    bool m_enabled { true };
    bool m_selected { false };
    bool m_highlighted { false };
    bool m_tracking { false };
    bool m_touchInside { false };
    std::optional<Color> m_tintColor;
};

}  // namespace platform
