#pragma once

#include <memory>

#include "platform/ui/ApplicationDelegate.h"

namespace platform {
class AudioPlayer;
class Window;
}  // namespace platform

namespace lumaro {

class MenuViewController;

// The application's delegate: builds the window with the menu inside a navigation controller,
// starts the background music, and owns the process-wide music and sound settings with the
// background-music player, which the menu and the board read and toggle through the class-level
// operations. The settings are not persisted: every launch starts with music and sound on.
class AppDelegate : public platform::ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    static std::shared_ptr<AppDelegate> create();

    bool didFinishLaunching(platform::Application& application) override;
    void applicationWillResignActive(platform::Application& application) override;
    void applicationDidEnterBackground(platform::Application& application) override;
    void applicationWillEnterForeground(platform::Application& application) override;
    void applicationDidBecomeActive(platform::Application& application) override;
    void applicationWillTerminate(platform::Application& application) override;

    const std::shared_ptr<platform::Window>& window() const { return m_window; }
    const std::shared_ptr<MenuViewController>& homeController() const { return m_homeController; }

    // ---- Process-wide settings (main thread only).
    // Turns the music setting over; the background music then plays exactly when it is on.
    static void toggleMusic();
    static void toggleSound();
    static void toggleHardMusic();
    static void toggleHardSound();
    static bool getMusic();
    static bool getSound();
    static bool getHardMusic();
    static bool getHardSound();
    static void setHardMusic(bool on);
    static void setHardSound(bool on);
    // The background-music player; none when "sound.mp3" could not be opened.
    static std::shared_ptr<platform::AudioPlayer> getPlayer();
    static void setPlayer(std::shared_ptr<platform::AudioPlayer> player);
    // Plays the background music when the music setting is on, else stops it.
    static void playMusicAsSet();

    // The settings as at launch, without a player (for tests).
    static void resetForTesting();

private:
    AppDelegate() = default;

    // The bug reporter is started here, between showing the window and finishing the launch.
    void startBugReporter();

    std::shared_ptr<platform::Window> m_window;
    std::shared_ptr<MenuViewController> m_homeController;

    static bool s_music;
    static bool s_sound;
    static bool s_hardMusic;
    static bool s_hardSound;
    static std::shared_ptr<platform::AudioPlayer> s_player;
};

}  // namespace lumaro
