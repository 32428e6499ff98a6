/*
 * Builds a sheet's two-level view. The root is a screen-sized dimming layer that follows the
 * screen's size. On it sits the card at the given frame: rounded, clipping its content, light in
 * colour and holding a bold centred title. Callers add their own content to the card and set the
 * root as their controller's view.
 */
#include "platform/system/SystemSheetCard.h"

#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"

namespace platform {

SystemSheetCard::Views SystemSheetCard::make(const Rect& frame,
                                             AutoresizingMask resizing,
                                             const std::string& title) {
    auto root = View::create(Screen::main().bounds());
    root->setBackgroundColor(Color::white(0, 0.4));
    root->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);

    auto card = View::create(frame);
    card->setBackgroundColor(Color::white(0.97));
    card->layer()->setCornerRadius(14);
    card->setClipsToBounds(true);
    card->setAutoresizingMask(resizing);
    root->addSubview(card);

    // The title's width comes from the card's width at build time.
    auto heading = Label::create({ 16, 18, frame.width() - 32, 24 });
    heading->setText(title);
    heading->setFont(Font::boldSystemFont(17));
    heading->setTextAlignment(TextAlignment::center);
    card->addSubview(heading);
    return { std::move(root), std::move(card) };
}

}  // namespace platform
