#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace platform {
class Button;
}  // namespace platform

namespace lumaro {

// The first screen: seeds the high-score file, opens the style picker and the high-score screen,
// switches the music and sound settings, shares a recommendation and opens the store's rating page.
// Its view comes from "MenuView" (phones) or "IpadMenuView" (pads).
class MenuViewController : public platform::ViewController {
public:
    static std::shared_ptr<MenuViewController> create();

    std::string className() const override { return "MenuViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotate() const override;

    // Rounds the button: corner radius half its width, clipped to its bounds.
    static void setButtonStyle(platform::Button& button);
    void createEditableCopyOfPlistIfNeeded();

    // Actions of the interface file.
    void musicButtonAction(platform::Button& sender);
    void soundButtonAction(platform::Button& sender);
    void singlePlayerGame(platform::Button& sender);
    void hsScreen(platform::Button& sender);
    void shareButtonAction(platform::Button& sender);
    void irateButtonAction(platform::Button& sender);

    // The recommendation text of the share sheet.
    static std::string shareText();

    // Outlets (the view tree owns the buttons).
    std::weak_ptr<platform::Button> musicButton;
    std::weak_ptr<platform::Button> soundButton;
    std::weak_ptr<platform::Button> playButton;
    std::weak_ptr<platform::Button> shareButton;

protected:
    MenuViewController() = default;
};

}  // namespace lumaro
