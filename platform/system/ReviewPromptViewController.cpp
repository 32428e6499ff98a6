/*
 * Builds the rating sheet on the shared SystemSheetCard: a centred card with the title, a hint
 * line, five star buttons and "Not Now". Each star calls StoreReviewController::rate with its
 * 1-based position, and "Not Now" calls dismissPrompt. The controller keeps the buttons only so
 * they can be inspected; closing the sheet is StoreReviewController's work.
 */
#include "platform/system/ReviewPromptViewController.h"

#include "platform/system/StoreReviewController.h"
#include "platform/system/SystemSheetCard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {

constexpr Float kCardWidth = 270;
constexpr Float kCardHeight = 186;
constexpr int kStarCount = 5;

}  // namespace

std::shared_ptr<ReviewPromptViewController> ReviewPromptViewController::create(
    const std::string& applicationName) {
    return std::shared_ptr<ReviewPromptViewController>(new ReviewPromptViewController(applicationName));
}

// The title is fixed at construction from the name it is given.
ReviewPromptViewController::ReviewPromptViewController(const std::string& applicationName)
    : m_title("Enjoying " + applicationName + "?") {}

void ReviewPromptViewController::loadView() {
    Rect bounds = Screen::main().bounds();
    // Centres the card. On a 375 by 812 screen it sits at x (375 - 270) / 2 = 52.5 and y (812 -
    // 186) / 2 = 313. The flexible margins keep it centred when the screen's size changes.
    auto [root, card] = SystemSheetCard::make(
        { (bounds.width() - kCardWidth) / 2, (bounds.height() - kCardHeight) / 2, kCardWidth, kCardHeight },
        AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin |
            AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleBottomMargin,
        m_title);

    auto message = Label::create({ 16, 44, kCardWidth - 32, 36 });
    message->setText("Tap a star to rate it.");
    message->setFont(Font::systemFont(13));
    message->setTextAlignment(TextAlignment::center);
    message->setNumberOfLines(2);
    card->addSubview(message);

    constexpr Float kStarSize = 40;
    // Centres the row of stars: 5 × 40 = 200, so the left edge is (270 - 200) / 2 = 35 and the
    // stars sit at x 35, 75, 115, 155 and 195.
    Float starsLeft = (kCardWidth - kStarSize * kStarCount) / 2;
    // Cleared so that a second loadView does not keep the old buttons.
    m_stars.clear();
    for (int i = 0; i < kStarCount; ++i) {
        auto star =
            Button::create(ButtonType::custom, { starsLeft + kStarSize * i, 84, kStarSize, kStarSize });
        star->setTitle("\u2606");  // white star; the filled one while pressed
        star->setTitle("\u2605", ControlState::highlighted);
        star->setTitleColor(Color::systemBlueColor());
        star->titleLabel()->setFont(Font::systemFont(28));
        // Captured by value for each button: 1 for the leftmost star, up to 5.
        int stars = i + 1;
        star->addAction(ControlEvent::touchUpInside,
                        [stars](Control&) { StoreReviewController::rate(stars); });
        card->addSubview(star);
        m_stars.push_back(star);
    }

    // A one-point line just above the 44-point "Not Now" row: the line is at y 141 and the button
    // starts at 142.
    auto separator = View::create({ 0, kCardHeight - 45, kCardWidth, 1 });
    separator->setBackgroundColor(Color::white(0.8));
    card->addSubview(separator);

    m_notNow = Button::create(ButtonType::system, { 0, kCardHeight - 44, kCardWidth, 44 });
    m_notNow->setTitle("Not Now");
    m_notNow->addAction(ControlEvent::touchUpInside,
                        [](Control&) { StoreReviewController::dismissPrompt(); });
    card->addSubview(m_notNow);

    setView(root);
}

}  // namespace platform
