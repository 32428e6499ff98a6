/*
 * Builds a full-screen player screen around a VideoPlayer and keeps it in step with that player.
 * loadView lays out the picture, an error message, "Done", play/pause, a time label and a progress
 * track, then calls connectPlayer. connectPlayer gives the player frame and end observers that
 * hold the controller weakly and call refresh. refresh redraws every control from the player's
 * status, image, rate, time and duration. While the rate is positive, scheduleProgressUpdates
 * reposts itself on the main run loop every quarter second, and m_updating keeps at most one
 * update pending.
 */
#include "platform/system/PlayerViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/RunLoop.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OutletNames.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {

// Height kept free below the picture for the bottom bar that holds play/pause, the time and the
// progress track.
constexpr Float kBarHeight = 64;
// How often the time and the progress bar move while playing (the pictures have their own timing).
constexpr TimeInterval kProgressInterval = 0.25;

std::string clockText(double seconds) {
    auto whole = static_cast<long>(std::floor(std::max(0.0, seconds)));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// Registers the view under an outlet name with the other NibObject fields null, so scripts can
// find the button by that name.
void name(const std::shared_ptr<View>& view, const char* outlet) {
    OutletNames::record(NibObject { view, nullptr, nullptr }, outlet);
}

}  // namespace

std::shared_ptr<PlayerViewController> PlayerViewController::create() {
    // Uses new because the constructor is private. The controller must live in a shared_ptr
    // because loadView and connectPlayer hand out references to it through sharedController().
    return std::shared_ptr<PlayerViewController>(new PlayerViewController);
}

PlayerViewController::PlayerViewController() {
    setModalPresentationStyle(ModalPresentationStyle::fullScreen);
}

// Clears both observers so the player keeps no callbacks from a controller that is gone.
PlayerViewController::~PlayerViewController() {
    if (m_player) {
        m_player->setFrameObserver(nullptr);
        m_player->setEndObserver(nullptr);
    }
}

// The old player's observers are cleared first, so it stops refreshing this screen. The new player
// is connected at once only if the view exists; otherwise loadView connects it. A null player
// shows "No video" once the view is loaded.
void PlayerViewController::setPlayer(std::shared_ptr<VideoPlayer> player) {
    if (m_player) {
        m_player->setFrameObserver(nullptr);
        m_player->setEndObserver(nullptr);
    }
    m_player = std::move(player);
    if (isViewLoaded()) {
        connectPlayer();
    }
}

void PlayerViewController::loadView() {
    Rect bounds = Screen::main().bounds();
    EdgeInsets safe = Screen::main().safeAreaInsets();
    auto root = View::create(bounds);
    root->setBackgroundColor(Color::blackColor());
    root->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    // The top is at least 20 even without a safe-area inset. The bottom is where the bottom bar
    // begins: on an 812-high screen with insets of 44 and 34, top is 44 and bottom is 812 - 34 -
    // 64 = 714.
    Float top = std::max<Float>(20, safe.top);
    Float bottom = bounds.height() - std::max<Float>(0, safe.bottom) - kBarHeight;

    // The picture starts one 44-point row below the top, under "Done", and ends at the bar. With
    // the example above it is at y 88 and 714 - 44 - 44 = 626 high.
    m_picture = ImageView::create(Rect { 0, top + 44, bounds.width(), bottom - top - 44 });
    m_picture->setContentMode(ContentMode::scaleAspectFit);
    m_picture->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    root->addSubview(m_picture);

    // Centred vertically and 80 high; stays hidden until refresh finds no player or a failed one.
    m_message = Label::create(Rect { 20, bounds.height() / 2 - 40, bounds.width() - 40, 80 });
    m_message->setTextColor(Color::whiteColor());
    m_message->setNumberOfLines(0);
    m_message->setTextAlignment(TextAlignment::center);
    m_message->setHidden(true);
    root->addSubview(m_message);

    auto done = Button::create(ButtonType::system, Rect { 10, top, 80, 44 });
    done->setTitle("Done");
    done->setTitleColor(Color::whiteColor());
    // The target is the controller itself, which the closure casts back. The player is paused
    // before the screen is dismissed.
    done->addTarget(sharedController(), ControlEvent::touchUpInside, [](ViewController& screen, Control&) {
        auto& player = static_cast<PlayerViewController&>(screen);
        if (player.m_player) {
            player.m_player->pause();
        }
        player.dismiss(true);
    });
    root->addSubview(done);
    name(done, "playerDone");

    // The title is left to refresh, which picks "Play" or "Pause" from the player's rate.
    m_playPause = Button::create(ButtonType::system, Rect { 10, bottom + 10, 80, 44 });
    m_playPause->setTitleColor(Color::whiteColor());
    m_playPause->addTarget(sharedController(), ControlEvent::touchUpInside,
                           [](ViewController& screen, Control&) {
                               static_cast<PlayerViewController&>(screen).togglePlayback();
                           });
    root->addSubview(m_playPause);
    name(m_playPause, "playerPlayPause");

    m_time = Label::create(Rect { 96, bottom + 10, 110, 44 });
    m_time->setTextColor(Color::whiteColor());
    m_time->setFont(Font::systemFont(13));
    root->addSubview(m_time);

    // The track begins at x 210, just right of the time label (96 + 110 = 206), and keeps a
    // 20-point right margin. Its width follows the screen, and refresh sizes the fill as a share
    // of that width.
    m_progressTrack = View::create(Rect { 210, bottom + 30, bounds.width() - 230, 4 });
    m_progressTrack->setBackgroundColor(Color::white(0.35));
    m_progressTrack->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    // The fill is a child of the track and starts with zero width at the track's origin.
    m_progressFill = View::create(Rect { 0, 0, 0, 4 });
    m_progressFill->setBackgroundColor(Color::whiteColor());
    m_progressTrack->addSubview(m_progressFill);
    root->addSubview(m_progressTrack);

    setView(root);
    // Called last, so that refresh finds every view already created.
    connectPlayer();
}

void PlayerViewController::connectPlayer() {
    if (m_player) {
        // Weak, so the player holding its observers does not keep the controller alive. Once the
        // controller is gone the callbacks do nothing.
        std::weak_ptr<ViewController> weak = sharedController();
        m_player->setFrameObserver([weak] {
            if (auto screen = std::static_pointer_cast<PlayerViewController>(weak.lock())) {
                screen->refresh();
            }
        });
        m_player->setEndObserver([weak] {
            if (auto screen = std::static_pointer_cast<PlayerViewController>(weak.lock())) {
                screen->refresh();
            }
        });
    }
    // Runs even without a player: refresh then shows "No video", and scheduling returns at once.
    refresh();
    scheduleProgressUpdates();
}

double PlayerViewController::progress() const {
    // An unknown (zero or negative) duration gives 0 instead of a division by zero. Otherwise 30
    // of 120 seconds gives 0.25, and a current time past the duration is clamped to 1.
    if (!m_player || m_player->duration().seconds() <= 0) {
        return 0;
    }
    return std::clamp(m_player->currentTime().seconds() / m_player->duration().seconds(), 0.0, 1.0);
}

void PlayerViewController::refresh() {
    // Before loadView there are no views to draw into.
    if (!m_picture) {
        return;
    }
    // A missing player counts as failed: the picture is cleared, the message is shown and
    // play/pause is disabled.
    bool failed = !m_player || m_player->status() == PlayerStatus::failed;
    m_picture->setImage(failed ? nullptr : m_player->currentImage());
    m_message->setHidden(!failed);
    if (failed) {
        // A failed player that has no error object also shows "No video".
        m_message->setText(m_player && m_player->error() ? m_player->error()->message : "No video");
    }
    m_playPause->setTitle(m_player && m_player->rate() > 0 ? "Pause" : "Play");
    m_playPause->setEnabled(!failed);
    double played = m_player ? m_player->currentTime().seconds() : 0;
    double total = m_player ? m_player->duration().seconds() : 0;
    m_time->setText(clockText(played) + " / " + clockText(total));
    Rect fill = m_progressFill->frame();
    // The fill's width is the track's width times progress; for example, a 145-point track at 0.4
    // gives 58.
    fill.size.width = m_progressTrack->bounds().width() * static_cast<Float>(progress());
    m_progressFill->setFrame(fill);
}

void PlayerViewController::togglePlayback() {
    if (!m_player) {
        return;
    }
    // A positive rate means the player is playing. Afterwards, refresh updates the title and
    // scheduling starts the timer only if playback has just begun.
    if (m_player->rate() > 0) {
        m_player->pause();
    } else {
        m_player->play();
    }
    refresh();
    scheduleProgressUpdates();
}

void PlayerViewController::scheduleProgressUpdates() {
    // The flag stops repeated toggles or reconnects from stacking timers. After a pause, the
    // pending callback refreshes once more and then posts nothing.
    if (m_updating || !m_player || m_player->rate() <= 0) {
        return;
    }
    m_updating = true;
    std::weak_ptr<ViewController> weak = sharedController();
    RunLoop::main().postDelayed(kProgressInterval, [weak] {
        if (auto screen = std::static_pointer_cast<PlayerViewController>(weak.lock())) {
            // The flag is cleared before rescheduling; otherwise the guard would end the chain.
            screen->m_updating = false;
            screen->refresh();
            screen->scheduleProgressUpdates();
        }
    });
}

// Pauses however the screen goes away, not only through "Done".
void PlayerViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (m_player) {
        m_player->pause();
    }
}

}  // namespace platform
