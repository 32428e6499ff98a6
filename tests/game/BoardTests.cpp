// The board: the deal, the turn state machine, the counters, the rating prompt, the styles, the
// sounds, mute and unmute, and the win with its alert.
#include <array>
#include <fstream>
#include <vector>

#include "GameTestSupport.h"
#include "game/Utils.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"

namespace lumaro::testing {
namespace {

using Board = GameTest;

TEST_F(Board, EveryDealPutsEachFaceInExactlyTwoSlots) {
    // Sources that repeat slots a lot: the deal must draw again until a free slot comes.
    const std::vector<std::vector<std::uint32_t>> sources {
        { 0, 0, 0, 1, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
        { 15, 15, 31, 14, 47, 13, 12, 11, 10, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 },
        { 5, 21, 37, 5, 6, 22, 0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
    };
    for (const auto& values : sources) {
        // The position sits behind a shared_ptr because the lambda cannot change its own copies
        // when called; every copy then moves one counter.
        auto at = std::make_shared<std::size_t>(0);
        // After the list, every slot in turn, so the deal always finishes.
        platform::Random::setSource([values, at] {
            auto i = (*at)++;
            // Past the list the source returns its call count, so the 21st call returns 20 and
            // later values keep changing.
            return i < values.size() ? values[i] : static_cast<std::uint32_t>(i);
        });
        auto board = pushBoard();
        // One count per face 0 to 7; each must be exactly 2, which also makes sixteen cards.
        std::array<int, 8> counts {};
        for (int face : board->assignments()) {
            ASSERT_GE(face, 0);
            ASSERT_LT(face, 8);
            ++counts[static_cast<std::size_t>(face)];
        }
        for (int count : counts) {
            EXPECT_EQ(count, 2);
        }
        // The board is left and the run loop settled before the next source, so each source deals
        // a fresh board.
        navigation()->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(Board, ATurnJudgesTwoCardsAndIgnoresAThirdTap) {
    orderedDeal();
    auto board = pushBoard();
    // With the ordered deal, slots 0 and 1 hold face 0 and slots 2 and 3 face 1.
    tap(*board, 0);
    EXPECT_FALSE(board->cardAt(0)->isEnabled()) << "a card that is up cannot be tapped again";
    // A second tap on a card already up neither flips nor counts it, so flippedCards stays 1.
    tap(*board, 0);
    EXPECT_EQ(board->flippedCards(), 1);
    tap(*board, 2);  // faces 0 and 1: no pair
    tap(*board, 4);  // a third tap before the judgement
    // The third card stays enabled and shows the back, the last image in `cards()`.
    EXPECT_TRUE(board->cardAt(4)->isEnabled());
    EXPECT_EQ(board->cardAt(4)->imageForState(platform::ControlState::normal), board->cards().back());
    // The judgement lands between 0.89 and 0.91 seconds after the second card.
    settle(0.89);
    EXPECT_EQ(board->turnsTaken(), 0);
    settle(0.02);
    EXPECT_EQ(board->turnsTaken(), 1);
    EXPECT_EQ(board->pairsFound(), 0);
    EXPECT_EQ(board->flippedCards(), 0);
    EXPECT_EQ(board->cardAt(0)->imageForState(platform::ControlState::normal), board->cards().back());
    EXPECT_TRUE(board->cardAt(0)->isEnabled());

    // The next turn starts normally and finds a pair, which stays hidden after later turns.
    findPairs(*board, 0, 1);
    EXPECT_TRUE(board->cardAt(0)->isHidden());
    EXPECT_TRUE(board->cardAt(1)->isHidden());
    tap(*board, 2);
    tap(*board, 4);
    settle(1);
    EXPECT_TRUE(board->cardAt(0)->isHidden());
    EXPECT_TRUE(board->cardAt(1)->isHidden());
    // Three turns: the miss, the found pair, and the 2/4 miss; only one pair was found.
    EXPECT_EQ(board->turnsTaken(), 3);
    EXPECT_EQ(board->pairsFound(), 1);
    EXPECT_EQ(board->turnsTakenCounter.lock()->text(), "3");
    EXPECT_EQ(board->pairsFoundCounter.lock()->text(), "1");
}

TEST_F(Board, TheRatingPromptIsAskedAtEveryJudgedTurnThatLeavesFourPairs) {
    orderedDeal();
    auto board = pushBoard();
    findPairs(*board, 0, 3);
    EXPECT_EQ(platform::StoreReviewController::requestCount(), 0U);
    // The fourth found pair asks for the rating once.
    findPairs(*board, 3, 1);
    EXPECT_EQ(platform::StoreReviewController::requestCount(), 1U);
    // The prompt is dismissed so that the next request can be counted.
    platform::StoreReviewController::dismissPrompt();
    tap(*board, 8);
    // Slots 8 and 10 hold faces 4 and 5, so this turn misses and leaves four pairs, which asks
    // again.
    tap(*board, 10);  // no pair: still four
    settle(1);
    EXPECT_EQ(platform::StoreReviewController::requestCount(), 2U);
    // A fifth pair leaves more than four, and the count stays at 2.
    findPairs(*board, 4, 1);
    EXPECT_EQ(platform::StoreReviewController::requestCount(), 2U);
}

TEST_F(Board, StyleIndexesPickTheirFacesAndOthersTakeStyleTwo) {
    struct Case {
        std::int64_t index;
        std::string first;
    };
    // Indexes 0, 4 and 5 pick their own first faces; 2, and indexes outside these such as -1 and
    // 8, give the set that starts with GameType8.0.
    for (const Case& c :
         { Case { 0, "GameType6.0" }, Case { 4, "GameType5.0" }, Case { 5, "Card0.png" },
           Case { 2, "GameType8.0" }, Case { -1, "GameType8.0" }, Case { 8, "GameType8.0" } }) {
        auto names = GameViewController::faceImageNames(c.index);
        ASSERT_EQ(names.size(), 8U);
        EXPECT_EQ(names[0], c.first) << c.index;
    }
    // A board pushed with index 8 deals that same set.
    auto board = pushBoard(8);
    EXPECT_EQ(board->cards()[0], platform::Image::named("GameType8.0"));
}

struct SoundCase {
    bool boardSwitch;
    bool soundSetting;
    bool musicSetting;
};

// An effect that has ended or stopped reads as "", the same as no player at all.
std::string effectName() {
    auto player = GameViewController::effectPlayer();
    return player && player->isPlaying() ? std::filesystem::path(player->path()).filename().string() : "";
}

// All eight combinations: card sounds need the board switch and the sound setting, the win sound
// needs the board switch and the music setting.
TEST_F(Board, SoundsFollowTheBoardSwitchAndTheSettings) {
    for (bool boardSwitch : { true, false }) {
        for (bool sound : { true, false }) {
            for (bool music : { true, false }) {
                SCOPED_TRACE(::testing::Message()
                             << "switch " << boardSwitch << " sound " << sound << " music " << music);
                orderedDeal();
                auto board = pushBoard();
                // The board's sound state is reset before the switch is set, so each combination
                // starts alike.
                GameViewController::resetForTesting();
                GameViewController::setGameSound(boardSwitch);
                if (AppDelegate::getSound() != sound) {
                    AppDelegate::toggleSound();
                }
                if (AppDelegate::getMusic() != music) {
                    AppDelegate::toggleMusic();
                }
                const bool cardSounds = boardSwitch && sound;
                tap(*board, 0);
                EXPECT_EQ(effectName(), cardSounds ? "flip.caf" : "");
                tap(*board, 2);
                settle(1);
                EXPECT_EQ(effectName(), cardSounds ? "flop.caf" : "");
                findPairs(*board, 0, 8);
                const bool winSound = boardSwitch && music;
                EXPECT_EQ(effectName(), winSound ? "win.mp3" : "");
                if (winSound) {
                    EXPECT_EQ(GameViewController::effectPlayer()->numberOfLoops(), -1);
                }
                EXPECT_FALSE(AppDelegate::getPlayer()->isPlaying()) << "the win stops the music";
                auto alert = shownAlert();
                ASSERT_TRUE(alert);
                alert->tapAction(1);  // Cancel
                settle(1);
                // Cancelling the win alert stops the win sound, whatever played.
                EXPECT_EQ(effectName(), "") << "the answer ends the win sound";
                EXPECT_EQ(AppDelegate::getPlayer()->isPlaying(), AppDelegate::getMusic())
                    << "the music plays exactly when its setting is on";
                navigation()->popToRootViewControllerAnimated(false);
                settle(1);
                AppDelegate::resetForTesting();
                // The delegate is reset and the music player dropped before a new launch, so the
                // next combination starts from launch settings.
                AppDelegate::setPlayer(nullptr);
                delegate->didFinishLaunching(platform::Application::shared());
                settle();
            }
        }
    }
}

TEST_F(Board, MuteAndUnmuteTurnTheSettings) {
    struct Step {
        const char* action;  // "mute" (the mute button) or "music" (the board's music button)
        bool music;
        bool sound;
        bool boardSwitch;
    };
    // Each step lists the expected music, sound and board switch after it; in the second sequence,
    // a mute with music on but sound and switch off turns the music off and sound and switch on.
    const std::vector<std::vector<Step>> sequences {
        { { "mute", false, false, false }, { "mute", true, true, true } },
        { { "mute", false, false, false }, { "music", true, false, false }, { "mute", false, true, true } },
        { { "music", false, true, true }, { "mute", false, false, false }, { "mute", true, true, true } },
    };
    for (const auto& sequence : sequences) {
        auto board = pushBoard();
        auto mute = board->muteButton.lock();
        ASSERT_TRUE(mute);
        for (const Step& step : sequence) {
            if (std::string(step.action) == "mute") {
                mute->performAction();
            } else {
                board->musicButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
            }
            settle();
            EXPECT_EQ(AppDelegate::getMusic(), step.music) << step.action;
            EXPECT_EQ(AppDelegate::getSound(), step.sound) << step.action;
            EXPECT_EQ(GameViewController::gameSound(), step.boardSwitch) << step.action;
            EXPECT_EQ(AppDelegate::getPlayer()->isPlaying(), step.music) << step.action;
            // The music button is selected exactly when the music is off.
            EXPECT_EQ(board->musicButton.lock()->isSelected(), !step.music)
                << step.action << ": the music button shows whether the music plays";
        }
        // The mute button's image follows the board switch at the end of each sequence.
        EXPECT_EQ(mute->image(),
                  platform::Image::named(GameViewController::gameSound() ? "sound.png" : "sound-off.png"));
        navigation()->popViewControllerAnimated(false);
        settle();
        // The delegate is relaunched so each sequence starts with every setting on.
        AppDelegate::resetForTesting();
        delegate->didFinishLaunching(platform::Application::shared());
        settle();
    }
}

TEST_F(Board, TheMuteButtonShowsTheSoundSwitchFromTheStartAndItsFirstTapDoesWhatItShows) {
    for (bool sound : { true, false }) {
        if (AppDelegate::getSound() != sound) {
            AppDelegate::toggleSound();
        }
        auto board = pushBoard();
        auto mute = board->muteButton.lock();
        ASSERT_TRUE(mute);
        // On entry the mute image shows the sound setting, and the first tap flips the board
        // switch to the opposite of that setting.
        EXPECT_EQ(mute->image(), platform::Image::named(sound ? "sound.png" : "sound-off.png")) << sound;
        mute->performAction();
        EXPECT_EQ(GameViewController::gameSound(), !sound);
        EXPECT_EQ(mute->image(), platform::Image::named(sound ? "sound-off.png" : "sound.png")) << sound;
        navigation()->popViewControllerAnimated(false);
        settle();
        AppDelegate::resetForTesting();
        delegate->didFinishLaunching(platform::Application::shared());
        settle();
    }
}

// Four cases: with or without the eighth pair turned just before the quit alert, then staying or
// quitting.
TEST_F(Board, TheQuitAlertKeepsOrLeavesTheBoardAndAWinJudgedUnderItIsNeverLost) {
    struct Case {
        bool eighthPairUnderTheAlert;
        bool stay;  // "NO", else "Quit game"
    };
    for (const Case& c :
         { Case { false, true }, Case { false, false }, Case { true, true }, Case { true, false } }) {
        SCOPED_TRACE(::testing::Message() << "win " << c.eighthPairUnderTheAlert << " stay " << c.stay);
        orderedDeal();
        auto board = pushBoard();
        // A missing high-score file counts as an empty list.
        const auto saved = [] { return HighScoreFile::read().value_or(std::vector<HighScoreEntry> {}); };
        const std::size_t savedBefore = saved().size();
        findPairs(*board, 0, 7);
        if (c.eighthPairUnderTheAlert) {
            tap(*board, 14);
            tap(*board, 15);
        }
        // The quit alert needs a sender, so a bar item is made for it.
        board->quitGame(*platform::BarButtonItem::create(std::string("Quit")));
        settle(1);  // the eighth pair, if turned, is judged while the alert is up
        ASSERT_TRUE(shownAlert());
        EXPECT_EQ(shownAlert()->title(), "Quit game");
        if (c.eighthPairUnderTheAlert) {
            EXPECT_EQ(board->pairsFound(), 8);
            ASSERT_EQ(saved().size(), savedBefore + 1) << "the score is saved at once";
            EXPECT_EQ(saved().back().turns, "8");
            EXPECT_EQ(effectName(), "win.mp3");
        }

        // Action 0 is "NO", which stays; action 1 is "Quit game".
        shownAlert()->tapAction(c.stay ? 0 : 1);
        settle(1);
        auto alert = shownAlert();
        if (c.stay) {
            EXPECT_EQ(navigation()->topViewController(), board);
            if (c.eighthPairUnderTheAlert) {
                // Staying after a win shows the win alert only once the quit alert has closed.
                ASSERT_TRUE(alert) << "the win alert follows the closed quit alert";
                EXPECT_EQ(alert->title(), "Win!");
                EXPECT_EQ(effectName(), "win.mp3");
                EXPECT_FALSE(AppDelegate::getPlayer()->isPlaying());
                alert->tapAction(1);  // Cancel
                settle(1);
            } else {
                EXPECT_FALSE(alert);
            }
        } else {
            EXPECT_NE(navigation()->topViewController(), board);
            EXPECT_FALSE(alert) << "no win alert over another screen";
        }
        EXPECT_EQ(effectName(), "");
        // In every case the music plays again and no effect is left running.
        EXPECT_TRUE(AppDelegate::getPlayer()->isPlaying());
        navigation()->popToRootViewControllerAnimated(false);
        settle(1);
    }
}

TEST_F(Board, TheAlertsFirstButtonAnswersYesAndCancelNo) {
    for (std::size_t index : { 0U, 1U }) {
        std::optional<bool> answer;
        // The callback receives true when the first action is tapped; that action is titled with
        // the fourth argument, "Stay", and the second is the cancel action.
        Utils::showAlert("Title", "Message", "Leave", "Stay", [&answer](bool first) { answer = first; });
        settle(1);
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->actions()[0]->title(), "Stay");
        EXPECT_EQ(alert->actions()[1]->style(), platform::AlertActionStyle::cancel);
        alert->tapAction(index);
        settle(1);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, index == 0);
        EXPECT_FALSE(navigation()->presentedViewController());
    }
}

TEST_F(Board, AWinSavesTheScoreAndRestartDealsAgainAfterOneSecond) {
    orderedDeal();
    auto board = pushBoard();
    findPairs(*board, 0, 8);
    EXPECT_EQ(board->pairsFoundCounter.lock()->text(), "8");
    EXPECT_EQ(board->turnsTaken(), 8);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Win!");
    EXPECT_EQ(alert->message(), "Your score has been saved");
    auto entries = HighScoreFile::read();
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->back().turns, "8");

    // Action 0 restarts: after half a second the cards are still hidden, and one second later a
    // new deal shows sixteen backs with both counters at 0.
    alert->tapAction(0);  // Restart
    settle(0.5);
    EXPECT_TRUE(board->cardAt(0)->isHidden());
    settle(1);
    EXPECT_EQ(board->pairsFoundCounter.lock()->text(), "0");
    EXPECT_EQ(board->turnsTakenCounter.lock()->text(), "0");
    for (int slot = 0; slot < GameViewController::cardCount; ++slot) {
        EXPECT_FALSE(board->cardAt(slot)->isHidden());
        EXPECT_EQ(board->cardAt(slot)->imageForState(platform::ControlState::normal), board->cards().back());
    }
}

TEST_F(Board, AWinWhoseScoreCannotBeSavedSaysSo) {
    std::filesystem::create_directories(HighScoreFile::path().parent_path());
    { std::ofstream(HighScoreFile::path()) << "not a property list"; }
    orderedDeal();
    auto board = pushBoard();
    findPairs(*board, 0, 8);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Your score could not be saved");
}

TEST_F(Board, AJudgementAfterTheBoardWasLeftKeepsTheBoardAlive) {
    orderedDeal();
    std::weak_ptr<GameViewController> weak;
    {
        auto board = pushBoard();
        weak = board;
        tap(*board, 0);
        tap(*board, 1);
        // The board is left while its judgement is pending, and the local pointer goes out of
        // scope at the brace.
        navigation()->popViewControllerAnimated(false);
        settle();
    }
    EXPECT_FALSE(weak.expired()) << "the scheduled judgement holds the board";
    // Once the judgement runs within the second, nothing holds the board any longer.
    settle(1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(Board, WinningWithTheSoundSwitchOffKeepsMusicAndSettingTogether) {
    orderedDeal();
    auto board = pushBoard();
    // With the board switch off no win sound plays, and after the alert the music and its setting
    // must still toggle together.
    GameViewController::setGameSound(false);
    findPairs(*board, 0, 8);
    shownAlert()->tapAction(1);
    settle(1);
    EXPECT_TRUE(AppDelegate::getMusic());
    EXPECT_TRUE(AppDelegate::getPlayer()->isPlaying());
    AppDelegate::toggleMusic();
    EXPECT_FALSE(AppDelegate::getMusic());
    EXPECT_FALSE(AppDelegate::getPlayer()->isPlaying());
}

}  // namespace
}  // namespace lumaro::testing
