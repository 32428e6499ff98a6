/*
 * Drives the menu screen. Loading seeds the high-score file, each appearance rounds the music and
 * sound buttons and syncs their state with AppDelegate, and the buttons push the style picker or
 * the high-score screen, show a share sheet or open the rating link. Screens for pads and phones
 * come from different interface files, chosen by isPad. When loading fails, the error is logged
 * and nothing is shown.
 */
#include "game/MenuViewController.h"

#include "game/AppDelegate.h"
#include "game/DeviceIdiom.h"
#include "game/GameSettings.h"
#include "game/HSViewController.h"
#include "game/HighScoreFile.h"
#include "platform/foundation/Log.h"
#include "platform/net/URL.h"
#include "platform/system/ActivityType.h"
#include "platform/system/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibViewController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"

namespace lumaro {

std::shared_ptr<MenuViewController> MenuViewController::create() {
    return std::shared_ptr<MenuViewController>(new MenuViewController());
}

void MenuViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Seeding at load means append and the high-score screen normally find the file already in
    // place.
    createEditableCopyOfPlistIfNeeded();
}

void MenuViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The outlets are weak, so either button may be gone; each step runs only for buttons still
    // alive.
    auto sound = soundButton.lock();
    auto music = musicButton.lock();
    if (sound) {
        setButtonStyle(*sound);
    }
    if (music) {
        setButtonStyle(*music);
        // A selected button marks its setting as off, since selection is set to the negation of
        // the stored flag.
        music->setSelected(!AppDelegate::getMusic());
    }
    if (sound) {
        sound->setSelected(!AppDelegate::getSound());
    }
}

void MenuViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
}

bool MenuViewController::shouldAutorotate() const {
    // The screen is always portrait here.
    return true;
}

void MenuViewController::setButtonStyle(platform::Button& button) {
    // A square button becomes a circle; for example, a 60-point-wide button gets a radius of 30.
    button.layer()->setCornerRadius(button.frame().size.width / 2);
    button.layer()->setMasksToBounds(true);
}

void MenuViewController::createEditableCopyOfPlistIfNeeded() {
    HighScoreFile::createEditableCopyIfNeeded();
}

void MenuViewController::musicButtonAction(platform::Button& sender) {
    // The button flips its own look first, then AppDelegate flips the stored setting, so both stay
    // in step with what viewWillAppear sets.
    sender.setSelected(!sender.isSelected());
    AppDelegate::toggleMusic();
}

void MenuViewController::soundButtonAction(platform::Button& sender) {
    sender.setSelected(!sender.isSelected());
    AppDelegate::toggleSound();
}

void MenuViewController::singlePlayerGame(platform::Button&) {
    // The storyboard name depends on the device; a storyboard or scene that fails to load is
    // logged and the menu stays.
    auto storyboard = platform::Storyboard::load(isPad() ? "IpadScrollPage" : "scrollPage");
    if (!storyboard) {
        platform::log::line("Lumaro: " + storyboard.error->description());
        return;
    }
    auto picker = storyboard.value->instantiateViewController("PaginationNewViewController");
    if (!picker) {
        platform::log::line("Lumaro: " + picker.error->description());
        return;
    }
    // With no navigation controller the picker is created but never shown.
    if (auto navigation = navigationController()) {
        navigation->pushViewController(picker.value, true);
    }
}

void MenuViewController::hsScreen(platform::Button&) {
    // The nib name must match a controller of type HSViewController for create to succeed.
    auto screen = platform::NibViewController::create<HSViewController>(isPad() ? "IpadHSViewController"
                                                                                : "HSViewController");
    if (!screen) {
        platform::log::line("Lumaro: " + screen.error->description());
        return;
    }
    if (auto navigation = navigationController()) {
        navigation->pushViewController(screen.value, true);
    }
}

std::string MenuViewController::shareText() {
    return std::string("hey,") + "\n" + "Use this super cool " + "\"" + "Lumaro" + "\"" +
           " game in iTunes, where you need to remember pattern icon and find same pattern to match.There "
           "total "
           "8 pattern to match. Try to play and get best score!";
}

void MenuViewController::shareButtonAction(platform::Button&) {
    std::vector<platform::ActivityItem> items { shareText() };
    // The lookup link is added only when it parses as a URL; otherwise only the text is shared.
    if (auto link = platform::URL::parse(GameSettings::lookupLink())) {
        items.emplace_back(*link);
    }
    auto sheet = platform::ActivityViewController::create(std::move(items));
    namespace type = platform::ActivityType;
    // These activity types are hidden from the sheet, so it offers only the remaining ones.
    sheet->setExcludedActivityTypes({ type::postToTwitter, type::postToFacebook, type::postToWeibo,
                                      type::message, type::mail, type::print, type::copyToPasteboard,
                                      type::assignToContact, type::saveToCameraRoll, type::addToReadingList,
                                      type::postToFlickr, type::postToVimeo, type::postToTencentWeibo });
    // On a pad the sheet is shown as a popover, which needs a source view and rectangle.
    if (isPad()) {
        if (auto popover = sheet->popoverPresentationController()) {
            auto menuView = view();
            popover->setSourceView(menuView);
            // A 1 by 1 rectangle centred horizontally at the view's top edge anchors the popover
            // there.
            popover->setSourceRect({ menuView->frame().size.width / 2, menuView->frame().origin.y, 1, 1 });
        }
    }
    present(sheet, true);
}

void MenuViewController::irateButtonAction(platform::Button&) {
    // Hands the rating link to the application to open.
    platform::Application::shared().openURL(GameSettings::ratingLink());
}

}  // namespace lumaro
