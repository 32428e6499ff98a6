#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/media/AudioMixer.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/net/URL.h"

namespace platform {

class Image;
class VideoDecoder;

// With the platform's raw values.
enum class PlayerStatus { unknown = 0, readyToPlay = 1, failed = 2 };

// Plays a video file: its pictures at their times, and its sound, when it has any, on the mixer.
//
// Made for any URL; a file that is missing, not a video or damaged leaves the player failed, with
// an error, and play() then does nothing. Time follows the main run loop's clock (real in the
// program, virtual in tests): each picture is decoded and handed to the frame observer on the main
// run loop when its time comes, and the end observer runs once the last picture has had its time.
// Main thread only.
class VideoPlayer : public std::enable_shared_from_this<VideoPlayer> {
public:
    static std::shared_ptr<VideoPlayer> create(const URL& url);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    const URL& url() const { return m_url; }
    PlayerStatus status() const { return m_status; }
    const std::optional<MediaError>& error() const { return m_error; }

    void play();
    void pause();
    // 1 while playing, 0 while paused or at the end.
    float rate() const { return m_playing ? 1.0f : 0.0f; }
    MediaTime currentTime() const;
    MediaTime duration() const;
    // Moves to `time` (clamped to the video); the picture there is shown at once.
    void seek(MediaTime time);

    // The picture on show (none before the first one is decoded).
    const std::shared_ptr<Image>& currentImage() const { return m_image; }
    void setFrameObserver(std::function<void()> observer) { m_frameObserver = std::move(observer); }
    void setEndObserver(std::function<void()> observer) { m_endObserver = std::move(observer); }

    bool hasAudio() const { return m_voice != nullptr; }

private:
    explicit VideoPlayer(URL url);
    void load();
    double position() const;
    void showFrameAt(double seconds);
    void scheduleNextFrame();
    void tick();
    void reachEnd();
    void startSound();
    void stopSound();

    URL m_url;
    PlayerStatus m_status { PlayerStatus::unknown };
    std::optional<MediaError> m_error;
    std::unique_ptr<VideoDecoder> m_decoder;
    std::shared_ptr<AudioVoice> m_voice;
    std::shared_ptr<Image> m_image;
    std::function<void()> m_frameObserver;
    std::function<void()> m_endObserver;
    double m_duration { 0 };
    bool m_playing { false };
    double m_playStartedAt { 0 };  // run-loop time of play()
    double m_positionAtPlay { 0 };
    std::optional<double> m_nextFrameTime;  // the time of the decoded frame not yet shown
    std::uint64_t m_timer { 0 };
    bool m_timerPending { false };
};

}  // namespace platform
