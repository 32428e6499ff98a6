/*
 * Carries out the application delegate and its process-wide settings. A launch builds the
 * full-screen window, resets all four settings to on, and starts the bundled "sound.mp3" playing.
 * It then loads the menu from the pad or phone interface file, puts it in a navigation controller
 * whose bar is hidden, makes the window key and visible, and only then starts the bug reporter.
 * The settings and the player are class statics shared by every caller. Whether music plays
 * follows the music setting through playMusicAsSet, which both the return to the foreground and
 * the music toggle use.
 */
#include "game/AppDelegate.h"

#include "bugreporter/QuorvelSDK.h"
#include "game/DeviceIdiom.h"
#include "game/GameClasses.h"
#include "game/GameSettings.h"
#include "game/GameViewController.h"
#include "game/MenuViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibViewController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace lumaro {

// Start values equal the ones each launch sets again, so code running before a launch already sees
// every setting on.
bool AppDelegate::s_music { true };
bool AppDelegate::s_sound { true };
bool AppDelegate::s_hardMusic { true };
bool AppDelegate::s_hardSound { true };
std::shared_ptr<platform::AudioPlayer> AppDelegate::s_player;

std::shared_ptr<AppDelegate> AppDelegate::create() {
    // Runs at each create, always before the launch that loads the menu from its interface file.
    registerGameClasses();
    return std::shared_ptr<AppDelegate>(new AppDelegate());
}

bool AppDelegate::didFinishLaunching(platform::Application&) {
    platform::assertMainThread();
    m_window = platform::Window::create(platform::Screen::main().bounds());

    // Each launch puts the settings back to on, whatever an earlier delegate in the same process
    // left in them.
    s_hardMusic = true;
    s_hardSound = true;
    s_sound = true;
    s_music = true;

    auto player = platform::AudioPlayer::createWithContentsOfFile(platform::Bundle::main()->resourcePath() +
                                                                  "/sound.mp3");
    // Stored even when null, so getPlayer answers none after a failed load and any earlier player
    // is let go.
    s_player = player;
    if (player) {
        player->setNumberOfLoops(-1);
        player->prepareToPlay();
        player->play();
    }

    auto menu =
        platform::NibViewController::create<MenuViewController>(isPad() ? "IpadMenuView" : "MenuView");
    // A failed menu load is logged and ends the launch with false. The window then has no root
    // controller, the reporter is never started, and music already started keeps playing.
    if (!menu) {
        platform::log::line("Lumaro: " + menu.error->description());
        return false;
    }
    m_homeController = menu.value;

    auto navigation = platform::NavigationController::create(m_homeController);
    navigation->setNavigationBarHidden(true, false);

    m_window->setRootViewController(navigation);
    m_window->makeKeyAndVisible();

    startBugReporter();
    return true;
}

void AppDelegate::startBugReporter() {
    // The game's whole use of the reporting framework: three calls on its shared facade, each
    // fetched afresh. Nothing comes back.
    quorvel::QuorvelSDK::sharedInstance()->initiateWithKey(GameSettings::accessKey());
    quorvel::QuorvelSDK::sharedInstance()->allowBugCrashFromSimulator(false);
    quorvel::QuorvelSDK::sharedInstance()->showTutorialScreenFirstTime(false);
}

void AppDelegate::applicationWillResignActive(platform::Application&) {}

void AppDelegate::applicationDidEnterBackground(platform::Application&) {
    // Null when the sound file could not be opened.
    if (s_player) {
        s_player->stop();
    }
    // A looping win sound falls silent too; coming back plays only the music its setting asks for.
    GameViewController::stopEffects();
}

void AppDelegate::applicationWillEnterForeground(platform::Application&) {
    playMusicAsSet();
}

void AppDelegate::applicationDidBecomeActive(platform::Application&) {}

void AppDelegate::applicationWillTerminate(platform::Application&) {}

void AppDelegate::toggleMusic() {
    s_music = !s_music;
    // By the setting, not by what plays: a caller that stopped the player (the win) must not turn
    // the setting and the music apart.
    playMusicAsSet();
}

void AppDelegate::playMusicAsSet() {
    if (!s_player) {
        return;
    }
    if (s_music) {
        // play is called only on a player that is not already playing.
        if (!s_player->isPlaying()) {
            s_player->play();
        }
    } else {
        s_player->stop();
    }
}

void AppDelegate::toggleSound() {
    // Only the flag changes; nothing here starts or stops a sound.
    s_sound = !s_sound;
}

void AppDelegate::toggleHardMusic() {
    s_hardMusic = !s_hardMusic;
}

void AppDelegate::toggleHardSound() {
    s_hardSound = !s_hardSound;
}

bool AppDelegate::getMusic() {
    return s_music;
}

bool AppDelegate::getSound() {
    return s_sound;
}

bool AppDelegate::getHardMusic() {
    return s_hardMusic;
}

bool AppDelegate::getHardSound() {
    return s_hardSound;
}

void AppDelegate::setHardMusic(bool on) {
    s_hardMusic = on;
}

void AppDelegate::setHardSound(bool on) {
    s_hardSound = on;
}

std::shared_ptr<platform::AudioPlayer> AppDelegate::getPlayer() {
    return s_player;
}

void AppDelegate::setPlayer(std::shared_ptr<platform::AudioPlayer> player) {
    s_player = std::move(player);
}

void AppDelegate::resetForTesting() {
    s_music = true;
    s_sound = true;
    s_hardMusic = true;
    s_hardSound = true;
    // Stopped before it is released, leaving getPlayer answering none, as after a failed sound
    // load.
    if (s_player) {
        s_player->stop();
    }
    s_player.reset();
}

}  // namespace lumaro
