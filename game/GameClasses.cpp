/*
 * Registers each game controller and cell class with the shared class registry under a string
 * name. Each registration chains outlets, bound to weak_ptr member fields, and actions, bound to
 * member functions, into one expression that is passed to add. An interface file names these
 * strings, so each string must match that file letter for letter, and renaming only the member or
 * only the string breaks the connection.
 */
#include "game/GameClasses.h"

#include "game/GameViewController.h"
#include "game/HSViewController.h"
#include "game/HighScoreTableViewCell.h"
#include "game/MenuViewController.h"
#include "game/PaginationCollectionCell.h"
#include "game/PaginationNewViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClassRegistration.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"

namespace lumaro {

void registerGameClasses() {
    using platform::ClassRegistration;
    auto& registry = platform::ClassRegistry::shared();

    // Action names end in a colon, one for the sender argument each action takes; outlet names
    // carry none.
    registry.add(ClassRegistration<MenuViewController>("MenuViewController")
                     .outlet("musicButton", &MenuViewController::musicButton)
                     .outlet("soundButton", &MenuViewController::soundButton)
                     .outlet("playButton", &MenuViewController::playButton)
                     .outlet("shareButton", &MenuViewController::shareButton)
                     .action("musicButtonAction:", &MenuViewController::musicButtonAction)
                     .action("soundButtonAction:", &MenuViewController::soundButtonAction)
                     .action("singlePlayerGame:", &MenuViewController::singlePlayerGame)
                     .action("hsScreen:", &MenuViewController::hsScreen)
                     .action("shareButtonAction:", &MenuViewController::shareButtonAction)
                     .action("irateButtonAction:", &MenuViewController::irateButtonAction));

    registry.add(ClassRegistration<PaginationNewViewController>("PaginationNewViewController")
                     .outlet("mainView", &PaginationNewViewController::mainView)
                     .action("cancelButton:", &PaginationNewViewController::cancelButton));

    // The label outlet keeps the spelling gameNameLable in both the string and the member, and an
    // interface file has to use the same spelling.
    registry.add(ClassRegistration<PaginationCollectionCell>("PaginationCollectionCell")
                     .outlet("imageView", &PaginationCollectionCell::imageView)
                     .outlet("gameNameLable", &PaginationCollectionCell::gameNameLable)
                     .outlet("selectButton", &PaginationCollectionCell::selectButton));

    // The card buttons are not outlets: GameViewController finds them by tag through cardAt, and
    // all of them send cardClicked:, registered here.
    registry.add(ClassRegistration<GameViewController>("GameViewController")
                     .outlet("bottomToolbar", &GameViewController::bottomToolbar)
                     .outlet("pairsFoundCounter", &GameViewController::pairsFoundCounter)
                     .outlet("turnsTakenCounter", &GameViewController::turnsTakenCounter)
                     .outlet("muteButton", &GameViewController::muteButton)
                     .outlet("musicButton", &GameViewController::musicButton)
                     .action("cardClicked:", &GameViewController::cardClicked)
                     .action("volumeToggle:", &GameViewController::volumeToggle)
                     .action("musicButtonAction:", &GameViewController::musicButtonAction)
                     .action("quitGame:", &GameViewController::quitGame));

    // The five fixed label pairs are registered one by one, name0 to name4 and score0 to score4,
    // next to the table and the label shown when there are no scores.
    registry.add(ClassRegistration<HSViewController>("HSViewController")
                     .outlet("name0", &HSViewController::name0)
                     .outlet("name1", &HSViewController::name1)
                     .outlet("name2", &HSViewController::name2)
                     .outlet("name3", &HSViewController::name3)
                     .outlet("name4", &HSViewController::name4)
                     .outlet("score0", &HSViewController::score0)
                     .outlet("score1", &HSViewController::score1)
                     .outlet("score2", &HSViewController::score2)
                     .outlet("score3", &HSViewController::score3)
                     .outlet("score4", &HSViewController::score4)
                     .outlet("scoreTableView", &HSViewController::scoreTableView)
                     .outlet("noScoreLabel", &HSViewController::noScoreLabel)
                     .action("backToMenu:", &HSViewController::backToMenu));

    // cellForRowAtIndexPath writes an entry's date into scorerName and its turns into scroerScore,
    // a string kept exactly as the member is spelled.
    registry.add(ClassRegistration<HighScoreTableViewCell>("HighScoreTableViewCell")
                     .outlet("scorerName", &HighScoreTableViewCell::scorerName)
                     .outlet("scroerScore", &HighScoreTableViewCell::scroerScore));
}

}  // namespace lumaro
