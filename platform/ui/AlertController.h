#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/ViewController.h"

namespace platform {

class Button;
class Label;

// With the platform's raw values.
enum class AlertControllerStyle { actionSheet = 0, alert = 1 };

// A message with buttons, presented like any view controller. Its presentation style is
// overFullScreen and it fades in and out: its view dims the whole screen and shows a rounded box
// (centred for alerts, at the bottom of the screen for action sheets) with the title in bold, the
// message, and one button per action.
//
// Button order (as the platform shows them): an alert with exactly two actions whose titles fit side
// by side shows them in one row, the cancel action on the left; otherwise the actions stand in one
// column in the order they were added, the cancel action moved to the bottom. Default actions show in
// the tint colour, cancel ones in bold, destructive ones in red.
//
// Tapping a button (or tapAction()) dismisses the alert, animated, and then runs the action's handler
// (from the main run loop, after the dismissal); further taps until then are ignored. An alert that is
// not presented runs the handler at once.
class AlertController : public ViewController {
public:
    static std::shared_ptr<AlertController> create(std::optional<std::string> title,
                                                   std::optional<std::string> message,
                                                   AlertControllerStyle preferredStyle);
    ~AlertController() override;

    // The alert's title (none: no title line). Hides ViewController::title(), which answers the same
    // text or the empty text.
    const std::optional<std::string>& title() const { return m_alertTitle; }
    const std::optional<std::string>& message() const { return m_message; }
    AlertControllerStyle preferredStyle() const { return m_preferredStyle; }

    // Adds an action after the others. A second cancel action is refused with a platform log line.
    void addAction(const std::shared_ptr<AlertAction>& action);
    // In the order they were added.
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return m_actions; }
    // In the order they are shown: left to right for a row, top to bottom for a column.
    std::vector<std::shared_ptr<AlertAction>> actionsInDisplayOrder() const;
    // Whether the buttons stand in one row (see above).
    bool laysOutActionsInRow() const;

    // Taps the action at `index` of actions() (ignored when out of range or after a tap).
    void tapAction(std::size_t index);
    // The button of the action at `index` of actions() (loads the view); none when out of range.
    std::shared_ptr<Button> actionButton(std::size_t index);
    // The box that holds the texts and the buttons, and the labels of the title and the message.
    std::shared_ptr<View> contentBox();
    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<Label> messageLabel();

    static constexpr Float alertWidth = 270;
    static constexpr Float buttonHeight = 44;
    static constexpr Float cornerRadius = 13;
    static constexpr Float dimmingAlpha = 0.4;
    static constexpr Color destructiveColor { 1, 59 / 255.0, 48 / 255.0, 1 };

    void loadView() override;
    void viewDidLayoutSubviews() override;

protected:
    AlertController();
    bool presentsWithFade() const override { return true; }

private:
    void rebuildButtons();
    Float boxWidth() const;

    std::optional<std::string> m_alertTitle;
    std::optional<std::string> m_message;
    AlertControllerStyle m_preferredStyle { AlertControllerStyle::alert };
    std::vector<std::shared_ptr<AlertAction>> m_actions;
    std::vector<std::shared_ptr<Button>> m_buttons;  // by index of m_actions
    std::vector<std::shared_ptr<View>> m_separators;
    std::shared_ptr<View> m_box;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Label> m_messageLabel;
    bool m_tapped { false };
};

}  // namespace platform
