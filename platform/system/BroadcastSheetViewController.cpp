/*
 * Builds the broadcast sheet's card at the bottom of the screen and keeps the message label and
 * the two buttons so BroadcastSheet can update them. The main button decides at tap time whether
 * to stop or start, based on the recorder's state, and Cancel always calls BroadcastSheet::cancel.
 * showRecorderState, showCountdown and showMessage each load the view first. This lets
 * BroadcastSheet call them before the sheet has appeared.
 */
#include "platform/system/BroadcastSheetViewController.h"

#include "platform/media/ScreenRecorder.h"
#include "platform/system/BroadcastSheet.h"
#include "platform/system/SystemSheetCard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {

// Gap between the card and the screen's sides and bottom. Traced at loadView: on a 375 × 812
// screen with a 34-point bottom inset, the card is 359 wide at y = 812 − 34 − 8 − 236 = 534.
constexpr Float kMargin = 8;
constexpr Float kCardHeight = 236;
constexpr Float kButtonHeight = 50;

}  // namespace

std::shared_ptr<BroadcastSheetViewController> BroadcastSheetViewController::create(
    std::string preferredExtension) {
    return std::shared_ptr<BroadcastSheetViewController>(
        new BroadcastSheetViewController(std::move(preferredExtension)));
}

BroadcastSheetViewController::BroadcastSheetViewController(std::string preferredExtension)
    : m_preferredExtension(std::move(preferredExtension)) {}

void BroadcastSheetViewController::loadView() {
    Rect bounds = Screen::main().bounds();
    const Float width = bounds.width() - 2 * kMargin;
    const Float bottom = Screen::main().safeAreaInsets().bottom;
    // The card keeps its distance from the bottom through the flexible top margin and stretches
    // sideways with the screen.
    auto [root, card] = SystemSheetCard::make(
        { kMargin, bounds.height() - bottom - kMargin - kCardHeight, width, kCardHeight },
        AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin, BroadcastSheet::kRecorderName);

    auto extension = Label::create({ 16, 44, width - 32, 20 });
    extension->setText(m_preferredExtension);
    extension->setFont(Font::systemFont(13));
    extension->setTextColor(Color::darkGrayColor());
    extension->setTextAlignment(TextAlignment::center);
    card->addSubview(extension);

    m_message = Label::create({ 16, 68, width - 32, 36 });
    m_message->setFont(Font::systemFont(13));
    m_message->setTextAlignment(TextAlignment::center);
    m_message->setNumberOfLines(2);
    card->addSubview(m_message);

    // A red button whose corner radius is half its 50-point height, which makes the ends fully
    // round.
    m_main = Button::create(ButtonType::custom, { 16, 110, width - 32, kButtonHeight });
    m_main->setBackgroundColor(Color::redColor());
    m_main->setTitleColor(Color::whiteColor());
    m_main->titleLabel()->setFont(Font::boldSystemFont(17));
    m_main->layer()->setCornerRadius(kButtonHeight / 2);
    // Reads the recorder's state at tap time, not at load time, so one button serves both start
    // and stop.
    m_main->addAction(ControlEvent::touchUpInside, [](Control&) {
        if (ScreenRecorder::shared().isRecording()) {
            BroadcastSheet::stopRecording();
        } else {
            BroadcastSheet::startCountdown();
        }
    });
    card->addSubview(m_main);

    // Placed 16 points below the main button: 110 + 50 + 16 = 176.
    m_cancel = Button::create(ButtonType::system, { 16, 110 + kButtonHeight + 16, width - 32, 44 });
    m_cancel->setTitle("Cancel");
    m_cancel->addAction(ControlEvent::touchUpInside, [](Control&) { BroadcastSheet::cancel(); });
    card->addSubview(m_cancel);

    setView(root);
    // Sets the main button's first title from the recorder's current state.
    showRecorderState();
}

void BroadcastSheetViewController::showRecorderState() {
    // The view is loaded if needed, so m_main exists even when this is called before the sheet
    // appears.
    loadViewIfNeeded();
    m_main->setTitle(ScreenRecorder::shared().isRecording() ? "Stop Recording" : "Start Recording");
    m_main->setEnabled(true);
}

void BroadcastSheetViewController::showCountdown(int secondsLeft) {
    loadViewIfNeeded();
    m_main->setTitle(std::to_string(secondsLeft));
    // Stays disabled through the countdown until showRecorderState enables it again.
    m_main->setEnabled(false);
}

void BroadcastSheetViewController::showMessage(const std::string& message) {
    loadViewIfNeeded();
    m_message->setText(message);
}

}  // namespace platform
