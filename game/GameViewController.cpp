/*
 * Runs one board of the memory game. viewDidLoad loads the eight faces of the chosen style plus
 * the card back, then startGame deals two copies of each face into sixteen slots. cardClicked
 * turns a card up and, after the second card, posts flipCardsBack on the main run loop; that call
 * judges the pair, re-enables the cards and calls winGame at eight pairs. The win path stops the
 * music, may loop a win sound, appends the score, and then shows or defers the win alert, which
 * quitGame's answer shows later. The sound switch and the effect player are statics shared by
 * every board.
 */
#include "game/GameViewController.h"

#include <cstdio>

#include "game/AppDelegate.h"
#include "game/HighScoreFile.h"
#include "game/Utils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/media/AudioPlayer.h"
#include "platform/system/StoreReviewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

namespace lumaro {

// viewDidLoad reloads this switch from AppDelegate's sound setting, so each new board starts from
// the current setting.
bool GameViewController::s_gameSound { true };
std::shared_ptr<platform::AudioPlayer> GameViewController::s_effectPlayer;

namespace {

// Returns an empty path when the bundle has no such resource, and that path goes to AudioPlayer's
// factory unchanged.
std::string resourcePath(const char* name, const char* type) {
    return platform::Bundle::main()->pathForResource(name, type).value_or(std::string());
}

// cardClicked disables a card right after turning it up, so its face must also be the image of the
// disabled state.
void setCardImage(platform::Button& card, const std::shared_ptr<platform::Image>& image) {
    card.setImage(image, platform::ControlState::normal);
    card.setImage(image, platform::ControlState::disabled);
}

}  // namespace

std::shared_ptr<GameViewController> GameViewController::create() {
    // Built with new rather than make_shared because the constructor is protected.
    return std::shared_ptr<GameViewController>(new GameViewController());
}

std::vector<std::string> GameViewController::faceImageNames(std::int64_t styleIndex) {
    static const char* const prefixes[] = { "GameType6.", "GameType4.", "GameType8.", "GameType7.",
                                            "GameType5.", "Card",       "GameType2.", "GameType3." };
    // An out-of-range style falls back to index 2 ("GameType8."), and only index 5 gets ".png"
    // appended: style 5 gives "Card0.png" to "Card7.png", style 0 gives "GameType6.0" to
    // "GameType6.7".
    const std::int64_t index = styleIndex >= 0 && styleIndex < 8 ? styleIndex : 2;
    std::vector<std::string> names;
    names.reserve(8);
    for (int face = 0; face < 8; ++face) {
        names.push_back(std::string(prefixes[index]) + std::to_string(face) + (index == 5 ? ".png" : ""));
    }
    return names;
}

void GameViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto button = musicButton.lock()) {
        // A corner radius of half the width, with masking, draws a square button as a circle.
        button->layer()->setCornerRadius(button->frame().size.width / 2);
        button->layer()->setMasksToBounds(true);
    }
    showMusicState();
    s_gameSound = AppDelegate::getSound();
    // The mute button shows the board's sound switch from the start, as the menu's buttons show the
    // settings (the interface file's image says "on").
    if (auto mute = muteButton.lock()) {
        mute->setImage(platform::Image::named(s_gameSound ? "sound.png" : "sound-off.png"));
    }

    // Faces sit at indices 0 to 7, the face numbers startGame deals, and the card back is appended
    // last, so m_cards.back() is always the back.
    m_cards.clear();
    for (const auto& name : faceImageNames(m_selectGame)) {
        m_cards.push_back(platform::Image::named(name));
    }
    m_cards.push_back(platform::Image::named("CardBack.png"));

    if (auto bar = bottomToolbar.lock()) {
        bar->setTintColor(platform::Color { 0.1, 1.0, 0.1, 1.0 });
    }
    // The flip player is prepared here only when sound is on; playEffect later swaps in a fresh
    // player for each effect.
    if (AppDelegate::getSound()) {
        s_effectPlayer = platform::AudioPlayer::createWithContentsOfFile(resourcePath("flip", "caf"));
        if (s_effectPlayer) {
            s_effectPlayer->setNumberOfLoops(0);
            s_effectPlayer->prepareToPlay();
        }
    }
    startGame();
}

std::shared_ptr<platform::Button> GameViewController::cardAt(int slot) {
    return std::dynamic_pointer_cast<platform::Button>(view()->viewWithTag(firstCardTag + slot));
}

void GameViewController::startGame() {
    // -1 marks a free slot. Each of the eight faces gets two random free slots, found by drawing
    // again until a free slot comes up.
    m_assignments.fill(-1);
    for (int face = 0; face < 8; ++face) {
        for (int copy = 0; copy < 2; ++copy) {
            int slot = 0;
            do {
                // The low four bits give 0 to 15, one value per slot. The sixteenth card waits for
                // a 1-in-16 draw of the single slot still free.
                slot = static_cast<int>(platform::Random::uniform32() & 0xF);
            } while (m_assignments[static_cast<std::size_t>(slot)] != -1);
            platform::log::out("Assigning " + std::to_string(face) + " to slot " + std::to_string(slot) +
                               "\n");
            m_assignments[static_cast<std::size_t>(slot)] = face;
            platform::log::out("Slot " + std::to_string(slot) + " now contains " + std::to_string(face) +
                               "\n");
            // Every card starts face down and visible, which brings back the pairs hidden during
            // the previous game.
            if (auto card = cardAt(slot)) {
                setCardImage(*card, m_cards.back());
                card->setHidden(false);
            }
        }
    }
    // Resets the turn state and shows zero on both counters.
    m_flippedCards = 0;
    m_pairsFound = 0;
    if (auto label = pairsFoundCounter.lock()) {
        label->setText(std::to_string(m_pairsFound));
    }
    m_turnsTaken = 0;
    if (auto label = turnsTakenCounter.lock()) {
        label->setText(std::to_string(m_turnsTaken));
    }
}

void GameViewController::playEffect(const std::string& path, int loops) {
    s_effectPlayer = platform::AudioPlayer::createWithContentsOfFile(path);
    if (s_effectPlayer) {
        s_effectPlayer->setNumberOfLoops(loops);
        s_effectPlayer->play();
    }
}

void GameViewController::cardClicked(platform::Button& sender) {
    // The counter rises on every tap; only flipCardsBack sets it back to zero, so a third or later
    // tap before the judgement does nothing.
    ++m_flippedCards;
    if (m_flippedCards > 2) {
        return;
    }
    if (s_gameSound && AppDelegate::getSound()) {
        playEffect(resourcePath("flip", "caf"), 0);
    }
    // The tag gives the slot: tag 107 is slot 7. A tag outside 100 to 115 returns here, after the
    // tap has been counted and its sound played.
    const int slot = sender.tag() - firstCardTag;
    if (slot < 0 || slot >= cardCount) {
        return;
    }
    // An unassigned slot holds -1, which becomes a huge size_t, fails the bounds check and leaves
    // the image unchanged.
    const auto face = static_cast<std::size_t>(m_assignments[static_cast<std::size_t>(slot)]);
    if (face < m_cards.size()) {
        setCardImage(sender, m_cards[face]);
    }
    // Disabling the turned card stops a second tap on it from becoming the second card of the
    // turn.
    sender.setEnabled(false);
    if (m_flippedCards == 2) {
        // The first card's slot is kept in m_lastCardIndex and the second's in m_currentCardIndex;
        // flipCardsBack compares these two.
        m_currentCardIndex = slot;
        // Held strongly on purpose: the judgement runs even when the board has been left, so the
        // board must live until then.
        auto self = std::static_pointer_cast<GameViewController>(sharedController());
        platform::RunLoop::main().postDelayed(judgementDelay, [self] { self->flipCardsBack(); });
    } else {
        m_lastCardIndex = slot;
    }
}

void GameViewController::flipCardsBack() {
    platform::log::line("----currentCardIndex " + std::to_string(m_currentCardIndex));
    platform::log::line("----lastCardIndex " + std::to_string(m_lastCardIndex));
    // Every judgement counts one turn, whether the cards match or not.
    ++m_turnsTaken;
    const auto current = static_cast<std::size_t>(m_currentCardIndex);
    const auto last = static_cast<std::size_t>(m_lastCardIndex);
    auto currentCard = cardAt(static_cast<int>(m_currentCardIndex));
    auto lastCard = cardAt(static_cast<int>(m_lastCardIndex));
    // A pair is two slots holding the same face number. Their cards are only hidden, so startGame
    // can show them again.
    if (m_assignments[current] == m_assignments[last]) {
        if (currentCard) {
            currentCard->setHidden(true);
        }
        if (lastCard) {
            lastCard->setHidden(true);
        }
        ++m_pairsFound;
        if (auto label = pairsFoundCounter.lock()) {
            label->setText(std::to_string(m_pairsFound));
        }
    } else {
        // A miss turns both cards back to the card-back image and plays the flop sound when sound
        // is on.
        for (const auto& card : { currentCard, lastCard }) {
            if (card) {
                setCardImage(*card, m_cards.back());
            }
        }
        if (s_gameSound && AppDelegate::getSound()) {
            playEffect(resourcePath("flop", "caf"), 0);
        }
    }
    if (auto label = turnsTakenCounter.lock()) {
        label->setText(std::to_string(m_turnsTaken));
    }
    // Re-enables all sixteen buttons, including those of found pairs, which stay hidden.
    for (int slot = 0; slot < cardCount; ++slot) {
        if (auto card = cardAt(slot)) {
            card->setEnabled(true);
        }
    }
    // With eight faces, the eighth pair clears the board; the review request below comes at the
    // fourth pair, halfway through.
    if (m_pairsFound == 8) {
        winGame();
    }
    if (m_pairsFound == 4) {
        platform::StoreReviewController::requestReview();
    }
    // Zeroed only here, so taps count again only after the judgement.
    m_flippedCards = 0;
}

bool GameViewController::winSoundWanted() {
    // The win sound needs both the board's switch and the music setting to be on.
    return s_gameSound && AppDelegate::getMusic();
}

void GameViewController::winGame() {
    // The background music stops before the win sound; endWinSound later restores it according to
    // its setting.
    if (auto player = AppDelegate::getPlayer()) {
        player->stop();
    }
    if (winSoundWanted()) {
        // -1 loops are meant to repeat the sound until it is stopped, which endWinSound or a quit
        // from quitGame does.
        playEffect(platform::Bundle::main()->resourcePath() + "/win.mp3", -1);
    }
    winGameSaveScore();
}

void GameViewController::winGameSaveScore() {
    // The current date string is stored as the name and the turn count as the score; saved picks
    // the alert's message.
    const bool saved = HighScoreFile::append(HighScoreFile::dateStringForNow(), std::to_string(m_turnsTaken));
    showWinAlert(saved);
}

void GameViewController::showWinAlert(bool saved) {
    // An alert over the board (the quit question) would refuse the win alert, and the win would be
    // lost: it waits for that alert to close instead.
    if (auto navigation = navigationController(); navigation && navigation->presentedViewController()) {
        // Only the latest saved flag is kept; showPendingWinAlert consumes it.
        m_pendingWinAlert = saved;
        return;
    }
    // Weak here, unlike the delayed calls: if the board is gone when the answer comes, the win
    // sound still ends but nothing restarts or pops.
    std::weak_ptr<GameViewController> weakSelf =
        std::static_pointer_cast<GameViewController>(sharedController());
    Utils::showAlert("Win!", saved ? "Your score has been saved" : "Your score could not be saved", "Cancel",
                     "Restart", [weakSelf](bool restart) {
                         // The answer is handled on a later run-loop pass, not inside the alert's
                         // callback.
                         platform::RunLoop::main().post([weakSelf, restart] {
                             endWinSound();
                             if (auto self = weakSelf.lock()) {
                                 self->winAlertAnswered(restart);
                             }
                         });
                     });
}

void GameViewController::showPendingWinAlert() {
    if (!m_pendingWinAlert) {
        return;
    }
    // Cleared before anything else, so a deferred alert is shown at most once.
    const bool saved = *m_pendingWinAlert;
    m_pendingWinAlert.reset();
    auto navigation = navigationController();
    // The board counts as left when it is not the top of the navigation stack or its view is in no
    // window.
    if (!navigation || navigation->topViewController() != sharedController() || !view()->window()) {
        // The player left the board: the game was won and saved, but no "Win!" over another screen.
        endWinSound();
        return;
    }
    showWinAlert(saved);
}

void GameViewController::endWinSound() {
    if (winSoundWanted() && s_effectPlayer) {
        s_effectPlayer->stop();
    }
    // The music plays again exactly when its setting is on.
    AppDelegate::playMusicAsSet();
}

void GameViewController::winAlertAnswered(bool restart) {
    if (restart) {
        // Held strongly, as a delayed call holds its target: the deal comes even if the board is
        // left within the second.
        auto self = std::static_pointer_cast<GameViewController>(sharedController());
        platform::RunLoop::main().postDelayed(restartDelay, [self] { self->startGame(); });
    } else if (auto navigation = navigationController()) {
        // Cancel leaves the board by popping it from the navigation stack.
        navigation->popViewControllerAnimated(true);
    }
}

void GameViewController::quitGame(platform::BarButtonItem&) {
    // Captured strongly, so the answer can still pop this board and reach showPendingWinAlert.
    auto self = std::static_pointer_cast<GameViewController>(sharedController());
    // The alert's answer arrives once the alert has gone from the screen: a win judged while it was
    // up shows now, or, when the player quits, stays saved without its alert.
    Utils::showAlert("Quit game", "Are you sure?", "Quit game", "NO", [self](bool stay) {
        // When the player did not choose to stay, the board is left.
        if (!stay) {
            // Under the win-sound condition the effect player is stopped and the music player
            // started again before the pop.
            if (winSoundWanted()) {
                if (s_effectPlayer) {
                    s_effectPlayer->stop();
                }
                if (auto player = AppDelegate::getPlayer()) {
                    player->play();
                }
            }
            if (auto navigation = self->navigationController()) {
                navigation->popViewControllerAnimated(true);
            }
        }
        // Runs after either answer, so a win judged while this alert was up is never left pending.
        self->showPendingWinAlert();
    });
}

void GameViewController::volumeToggle(platform::BarButtonItem& sender) {
    // Muting turns off the music and sound settings only where they are on. Unmuting turns each
    // back on only where getHardMusic or getHardSound says so, then plays the music if it is now
    // on.
    if (s_gameSound) {
        sender.setImage(platform::Image::named("sound-off.png"));
        if (AppDelegate::getMusic()) {
            // toggleMusic flips the setting, hence the check first, so muting never turns a
            // setting on.
            AppDelegate::toggleMusic();
        }
        if (AppDelegate::getSound()) {
            AppDelegate::toggleSound();
        }
        s_gameSound = false;
        if (auto player = AppDelegate::getPlayer(); player && player->isPlaying()) {
            player->stop();
        }
        showMusicState();
    } else {
        sender.setImage(platform::Image::named("sound.png"));
        s_gameSound = true;
        if (AppDelegate::getHardMusic()) {
            AppDelegate::toggleMusic();
        }
        if (AppDelegate::getHardSound()) {
            AppDelegate::toggleSound();
        }
        if (auto player = AppDelegate::getPlayer();
            AppDelegate::getMusic() && player && !player->isPlaying()) {
            player->play();
        }
        showMusicState();
    }
}

void GameViewController::musicButtonAction(platform::Button& sender) {
    AppDelegate::toggleMusic();
    // Selected means the music is off: set from the setting, not turned over, so that the button
    // still tells the truth after a mute or an unmute changed the music behind its back.
    sender.setSelected(!AppDelegate::getMusic());
}

void GameViewController::showMusicState() {
    if (auto button = musicButton.lock()) {
        button->setSelected(!AppDelegate::getMusic());
    }
}

void GameViewController::stopEffects() {
    if (s_effectPlayer) {
        s_effectPlayer->stop();
    }
}

void GameViewController::resetForTesting() {
    s_gameSound = true;
    stopEffects();
    // Drops the player as well, so no effect carries over into the next test.
    s_effectPlayer.reset();
}

}  // namespace lumaro
