/*
 * Builds and lays out an alert or an action sheet. create() stores the texts and style,
 * addAction() collects the actions, and loadView() builds the dimmed full-screen view with the box
 * and the two labels. rebuildButtons() makes one button and one separator per action, stored at
 * the same index as m_actions. viewDidLayoutSubviews() stacks the texts, places the buttons in
 * display order as a row or a column, and sizes the box to fit them. A button tap reaches
 * tapAction() through a weak reference; it marks the alert tapped, dismisses it and runs the
 * handler after that.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

// Layout measures in points: the texts are inset 16 on each side, with 20 above them, 4 between
// title and message, and 20 below.
constexpr Float textInset = 16;
constexpr Float textTop = 20;
constexpr Float textGap = 4;
constexpr Float textBottom = 20;
constexpr Float hairline = 0.5;
// Action sheets keep 8 points from the screen's sides and bottom and are never wider than 400.
constexpr Float sheetMargin = 8;
constexpr Float sheetMaxWidth = 400;
constexpr Float buttonFontSize = 17;
constexpr Color boxColor { 0.97, 0.97, 0.97, 1 };
constexpr Color separatorColor { 0.8, 0.8, 0.8, 1 };

}  // namespace

std::shared_ptr<AlertController> AlertController::create(std::optional<std::string> title,
                                                         std::optional<std::string> message,
                                                         AlertControllerStyle preferredStyle) {
    auto alert = std::shared_ptr<AlertController>(new AlertController);
    // ViewController's own title gets the text or the empty text, while m_alertTitle keeps the
    // optional as given.
    alert->setTitle(title.value_or(""));
    alert->m_alertTitle = std::move(title);
    alert->m_message = std::move(message);
    alert->m_preferredStyle = preferredStyle;
    return alert;
}

AlertController::AlertController() {
    // overFullScreen lets the alert's dimmed view lie over the whole screen.
    setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
}

AlertController::~AlertController() = default;

void AlertController::addAction(const std::shared_ptr<AlertAction>& action) {
    assertMainThread();
    if (!action) {
        return;
    }
    // A second cancel action is logged and dropped, and the first one stays; adding Cancel, OK and
    // Cancel keeps two actions.
    if (action->style() == AlertActionStyle::cancel &&
        std::any_of(m_actions.begin(), m_actions.end(),
                    [](const auto& a) { return a->style() == AlertActionStyle::cancel; })) {
        log::line("An alert controller can only have one action with a style of cancel; " + description() +
                  " ignores the action \"" + action->title().value_or("") + "\".");
        return;
    }
    m_actions.push_back(action);
    // Before the view loads, loadView() makes the buttons later; once it is loaded they are
    // rebuilt at once so the new action shows.
    if (isViewLoaded()) {
        rebuildButtons();
    }
}

Float AlertController::boxWidth() const {
    if (m_preferredStyle == AlertControllerStyle::alert) {
        return alertWidth;
    }
    auto view = viewIfLoaded();
    // Sheets follow the loaded view's width, or the screen's before loading. Example: a 375-wide
    // view gives min(400, 375 - 16) = 359, and a 1024-wide one gives 400.
    Float width = view ? view->bounds().width() : Screen::main().bounds().width();
    return std::min(sheetMaxWidth, width - 2 * sheetMargin);
}

bool AlertController::laysOutActionsInRow() const {
    // Only an alert with exactly two actions can use a row.
    if (m_preferredStyle != AlertControllerStyle::alert || m_actions.size() != 2) {
        return false;
    }
    Font font = Font::systemFont(buttonFontSize, FontWeight::semibold);
    // Each title, measured in the semibold button font, must fit in half the box less both insets:
    // for a 270-wide alert that is 135 - 32 = 103 points.
    Float room = boxWidth() / 2 - 2 * textInset;
    for (const auto& action : m_actions) {
        auto label = Label::create();
        label->setFont(font);
        label->setText(action->title().value_or(""));
        if (label->sizeThatFits({ 0, 0 }).width > room) {
            return false;
        }
    }
    return true;
}

std::vector<std::shared_ptr<AlertAction>> AlertController::actionsInDisplayOrder() const {
    std::vector<std::shared_ptr<AlertAction>> ordered;
    // Only the last cancel action would be kept here, and addAction() admits just one.
    std::shared_ptr<AlertAction> cancel;
    for (const auto& action : m_actions) {
        if (action->style() == AlertActionStyle::cancel) {
            cancel = action;
        } else {
            ordered.push_back(action);
        }
    }
    if (cancel) {
        // In a row the cancel action goes first, on the left; in a column it goes last, at the
        // bottom. Example: OK and Cancel in a row show as Cancel, OK.
        if (laysOutActionsInRow()) {
            ordered.insert(ordered.begin(), cancel);
        } else {
            ordered.push_back(cancel);
        }
    }
    return ordered;
}

// ---- Tapping

void AlertController::tapAction(std::size_t index) {
    assertMainThread();
    // m_tapped is never reset, so an alert runs at most one handler.
    if (index >= m_actions.size() || m_tapped) {
        return;
    }
    m_tapped = true;
    auto action = m_actions[index];
    // The handler holds the action (and what it captures) until it has run.
    auto runHandler = [action] {
        // The lambda captures the action, so the action outlives the alert until the handler has
        // run. A copy of the handler is run, and an empty handler does nothing.
        if (const auto& handler = action->handler()) {
            auto copy = handler;
            copy(*action);
        }
    };
    // A presented alert runs the handler in the dismissal's completion; an alert that is not
    // presented posts it to the main run loop.
    if (presentingViewController()) {
        dismiss(true, runHandler);
    } else {
        RunLoop::main().post(runHandler);
    }
}

// ---- The view

void AlertController::loadView() {
    // The view fills the screen and resizes with its superview, and its translucent black
    // background does the dimming.
    auto view = View::create(Screen::main().bounds());
    view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    view->setBackgroundColor(Color::rgba(0, 0, 0, dimmingAlpha));
    m_box = View::create();
    m_box->setBackgroundColor(boxColor);
    m_box->layer()->setCornerRadius(cornerRadius);
    // Clipping keeps the buttons and separators inside the rounded corners.
    m_box->setClipsToBounds(true);
    view->addSubview(m_box);

    m_titleLabel = Label::create();
    m_titleLabel->setFont(Font::boldSystemFont(17));
    m_titleLabel->setTextAlignment(TextAlignment::center);
    // Zero lines lets the title wrap onto as many lines as it needs.
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setText(m_alertTitle.value_or(""));
    m_box->addSubview(m_titleLabel);

    m_messageLabel = Label::create();
    m_messageLabel->setFont(Font::systemFont(13));
    m_messageLabel->setTextAlignment(TextAlignment::center);
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setText(m_message.value_or(""));
    m_box->addSubview(m_messageLabel);

    setView(view);
    // Buttons are built after setView(), so rebuildButtons() finds the loaded view and marks it
    // for layout.
    rebuildButtons();
}

void AlertController::rebuildButtons() {
    // The old buttons and separators are removed first, so calling this again never leaves
    // duplicates behind.
    for (const auto& button : m_buttons) {
        button->removeFromSuperview();
    }
    for (const auto& separator : m_separators) {
        separator->removeFromSuperview();
    }
    m_buttons.clear();
    m_separators.clear();
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        const auto& action = m_actions[i];
        auto button = Button::create(ButtonType::system);
        button->setTitle(action->title().value_or(""));
        bool cancel = action->style() == AlertActionStyle::cancel;
        button->titleLabel()->setFont(
            Font::systemFont(buttonFontSize, cancel ? FontWeight::semibold : FontWeight::regular));
        if (action->style() == AlertActionStyle::destructive) {
            button->setTitleColor(destructiveColor);
        } else {
            button->setTitleColor(Color::systemBlueColor());
        }
        // The button's action holds the alert only weakly, so the button does not keep the alert
        // alive; the index i ties the button to m_actions[i].
        std::weak_ptr<AlertController> weak = std::static_pointer_cast<AlertController>(sharedController());
        button->addAction(ControlEvent::touchUpInside, [weak, i](Control&) {
            if (auto self = weak.lock()) {
                self->tapAction(i);
            }
        });
        m_box->addSubview(button);
        m_buttons.push_back(button);
        // Every action gets a separator, which layout places along its button's top edge.
        auto separator = View::create();
        separator->setBackgroundColor(separatorColor);
        m_box->addSubview(separator);
        m_separators.push_back(separator);
    }
    if (auto view = viewIfLoaded()) {
        view->setNeedsLayout();
    }
}

void AlertController::viewDidLayoutSubviews() {
    auto view = viewIfLoaded();
    // There is nothing to lay out until loadView() has built the box.
    if (!view || !m_box) {
        return;
    }
    Float width = boxWidth();
    Float textWidth = width - 2 * textInset;
    Float y = textTop;
    // A title or message that is absent or empty gets neither a line nor any space.
    bool hasTitle = m_alertTitle && !m_alertTitle->empty();
    bool hasMessage = m_message && !m_message->empty();
    m_titleLabel->setHidden(!hasTitle);
    m_messageLabel->setHidden(!hasMessage);
    if (hasTitle) {
        Float height = m_titleLabel->sizeThatFits({ textWidth, 0 }).height;
        m_titleLabel->setFrame({ textInset, y, textWidth, height });
        y += height;
    }
    if (hasMessage) {
        if (hasTitle) {
            y += textGap;
        }
        Float height = m_messageLabel->sizeThatFits({ textWidth, 0 }).height;
        m_messageLabel->setFrame({ textInset, y, textWidth, height });
        y += height;
    }
    // Without texts the buttons start at the top of the box. Example: a title 21 high and a
    // message 16 high give y = 20 + 21 + 4 + 16 + 20 = 81.
    y = (hasTitle || hasMessage) ? y + textBottom : 0;

    auto ordered = actionsInDisplayOrder();
    bool row = laysOutActionsInRow();
    for (std::size_t slot = 0; slot < ordered.size(); ++slot) {
        // Display order is mapped back to the index in m_actions, because the buttons and
        // separators are stored by that index.
        auto index = static_cast<std::size_t>(std::find(m_actions.begin(), m_actions.end(), ordered[slot]) -
                                              m_actions.begin());
        const auto& button = m_buttons[index];
        const auto& separator = m_separators[index];
        if (row) {
            Float half = width / 2;
            button->setFrame({ half * static_cast<Float>(slot), y, half, buttonHeight });
            // In a row, the first slot's separator spans the full width above both buttons, and
            // the second slot's is a vertical hairline between them.
            separator->setFrame(slot == 0 ? Rect { 0, y, width, hairline }
                                          : Rect { half, y, hairline, buttonHeight });
        } else {
            // Example: slot 2 with y = 81 starts at 81 + 2 * 44 = 169.
            Float top = y + buttonHeight * static_cast<Float>(slot);
            button->setFrame({ 0, top, width, buttonHeight });
            separator->setFrame({ 0, top, width, hairline });
        }
    }
    if (!ordered.empty()) {
        // Example: three buttons in a column below 81 points of text make the box 81 + 132 = 213
        // high.
        y += row ? buttonHeight : buttonHeight * static_cast<Float>(ordered.size());
    }
    Rect bounds = view->bounds();
    Float x = bounds.midX() - width / 2;
    if (m_preferredStyle == AlertControllerStyle::alert) {
        // Alerts centre the box on the screen; sheets rest it on the bottom safe-area inset plus 8
        // points.
        m_box->setFrame({ x, bounds.midY() - y / 2, width, y });
    } else {
        Float bottom = bounds.maxY() - Screen::main().safeAreaInsets().bottom - sheetMargin;
        m_box->setFrame({ x, bottom - y, width, y });
    }
}

std::shared_ptr<Button> AlertController::actionButton(std::size_t index) {
    // Each accessor loads the view first, so the views it returns exist.
    loadViewIfNeeded();
    return index < m_buttons.size() ? m_buttons[index] : nullptr;
}

std::shared_ptr<View> AlertController::contentBox() {
    loadViewIfNeeded();
    return m_box;
}

std::shared_ptr<Label> AlertController::titleLabel() {
    loadViewIfNeeded();
    return m_titleLabel;
}

std::shared_ptr<Label> AlertController::messageLabel() {
    loadViewIfNeeded();
    return m_messageLabel;
}

}  // namespace platform
