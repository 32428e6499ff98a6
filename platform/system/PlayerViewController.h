#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace platform {

class Button;
class ImageView;
class Label;
class VideoPlayer;
class View;

// The system's player screen: the player's pictures filling a black screen (aspect kept), "Done" at
// the top, and at the bottom a play/pause button ("Play" / "Pause"), the time played and a progress
// bar. "Done" pauses the player and dismisses the screen. A player that failed shows its error's
// message instead of a picture. Presented full screen by default. Scripts tap its buttons by text or
// by the outlets "playerDone" and "playerPlayPause".
class PlayerViewController : public ViewController {
public:
    static std::shared_ptr<PlayerViewController> create();
    ~PlayerViewController() override;

    const std::shared_ptr<VideoPlayer>& player() const { return m_player; }
    void setPlayer(std::shared_ptr<VideoPlayer> player);

    // The views, for tests.
    const std::shared_ptr<ImageView>& pictureView() const { return m_picture; }
    const std::shared_ptr<Button>& playPauseButton() const { return m_playPause; }
    const std::shared_ptr<View>& progressFill() const { return m_progressFill; }
    const std::shared_ptr<Label>& timeLabel() const { return m_time; }
    // The share of the video played, 0..1, as the progress bar shows it.
    double progress() const;

    void loadView() override;
    void viewWillDisappear(bool animated) override;

private:
    PlayerViewController();
    void connectPlayer();
    void refresh();
    void togglePlayback();
    void scheduleProgressUpdates();

    std::shared_ptr<VideoPlayer> m_player;
    std::shared_ptr<ImageView> m_picture;
    std::shared_ptr<Label> m_message;
    std::shared_ptr<Button> m_playPause;
    std::shared_ptr<Label> m_time;
    std::shared_ptr<View> m_progressTrack;
    std::shared_ptr<View> m_progressFill;
    bool m_updating { false };
};

}  // namespace platform
