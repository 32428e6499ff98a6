#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {
class AudioPlayer;
class BarButtonItem;
class Button;
class Image;
class Label;
class NavigationBar;
}  // namespace platform

namespace lumaro {

// The board: sixteen face-down cards holding eight pairs of one card style. A turn turns over two
// cards; 0.9 seconds after the second the turn is judged: a pair disappears, other cards turn back.
// The eighth pair wins: the result goes to the high-score file and a "Win!" alert offers to restart
// or to leave. Its view comes from "GameViewController" (phones) or "IpadGameViewController" (pads):
// sixteen card buttons tagged 100 to 115 that send cardClicked:.
class GameViewController : public platform::ViewController {
public:
    static constexpr int cardCount = 16;
    static constexpr int firstCardTag = 100;
    static constexpr double judgementDelay = 0.9;
    static constexpr double restartDelay = 1.0;

    static std::shared_ptr<GameViewController> create();

    std::string className() const override { return "GameViewController"; }
    void viewDidLoad() override;
    bool shouldAutorotate() const override { return true; }

    void setSelectGame(std::int64_t index) { m_selectGame = index; }
    std::int64_t selectGame() const { return m_selectGame; }

    // The names of the eight face images of a style index (any other index: those of index 2).
    static std::vector<std::string> faceImageNames(std::int64_t styleIndex);

    // Actions of the interface file.
    void cardClicked(platform::Button& sender);
    void volumeToggle(platform::BarButtonItem& sender);
    void musicButtonAction(platform::Button& sender);
    void quitGame(platform::BarButtonItem& sender);

    // Deals the sixteen cards anew and resets the counters.
    void startGame();
    // Judges the turn of the two cards that are up.
    void flipCardsBack();
    void winGame();
    // Appends the result to the high-score file, then shows the win alert.
    void winGameSaveScore();

    // The card button of a slot (tag 100 + slot), if the view holds it.
    std::shared_ptr<platform::Button> cardAt(int slot);

    const std::array<int, cardCount>& assignments() const { return m_assignments; }
    std::int64_t flippedCards() const { return m_flippedCards; }
    std::int64_t pairsFound() const { return m_pairsFound; }
    std::int64_t turnsTaken() const { return m_turnsTaken; }
    const std::vector<std::shared_ptr<platform::Image>>& cards() const { return m_cards; }

    // ---- Process-wide state of every board.
    // The board's sound switch: card sounds and the win sound play only when it is on.
    static bool gameSound() { return s_gameSound; }
    static void setGameSound(bool on) { s_gameSound = on; }
    // The player of the last flip, flop or win sound.
    static const std::shared_ptr<platform::AudioPlayer>& effectPlayer() { return s_effectPlayer; }
    // Ends whatever effect plays, the looping win sound included (the application leaves the screen).
    static void stopEffects();
    static void resetForTesting();

    // Outlets (the view tree owns them).
    std::weak_ptr<platform::NavigationBar> bottomToolbar;
    std::weak_ptr<platform::Label> pairsFoundCounter;
    std::weak_ptr<platform::Label> turnsTakenCounter;
    std::weak_ptr<platform::BarButtonItem> muteButton;
    std::weak_ptr<platform::Button> musicButton;

protected:
    GameViewController() = default;

private:
    void showWinAlert(bool saved);
    void winAlertAnswered(bool restart);
    // The win alert waits while another alert is up over the board; it shows once that has closed, or
    // never when the player has left the board meanwhile (the score is saved all the same).
    void showPendingWinAlert();
    // Ends the win sound and brings the music back in line with its setting.
    static void endWinSound();
    // The board's music button shows whether the music plays.
    void showMusicState();
    static void playEffect(const std::string& path, int loops);
    // The win sound plays, and is stopped again, only under this condition.
    static bool winSoundWanted();

    std::int64_t m_selectGame { 0 };
    std::vector<std::shared_ptr<platform::Image>> m_cards;
    std::array<int, cardCount> m_assignments {};
    std::int64_t m_flippedCards { 0 };
    std::int64_t m_lastCardIndex { 0 };
    std::int64_t m_currentCardIndex { 0 };
    std::int64_t m_pairsFound { 0 };
    std::int64_t m_turnsTaken { 0 };
    // The win alert that waits for the alert in its way to close: whether the score was saved.
    std::optional<bool> m_pendingWinAlert;

    static bool s_gameSound;
    static std::shared_ptr<platform::AudioPlayer> s_effectPlayer;
};

}  // namespace lumaro
