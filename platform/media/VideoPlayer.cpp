/*
 * Plays a video file on the main run loop. load() opens a decoder, shows the first picture, notes
 * when the next frame is due and decodes any audio track in full. The clock is the position at
 * play plus the run loop time elapsed since. A single timer is posted for the next frame's time;
 * tick() then decodes every due frame, shows the last one and posts the next timer, or ends
 * playback. Sound is a voice in the shared mixer, started at the clock's position and marked
 * inactive on pause or end.
 */
#include "platform/media/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/media/AudioTrackDecoder.h"
#include "platform/media/VideoDecoder.h"

namespace platform {

namespace {

// A frame whose time lies this close after the clock counts as due (rounding of frame times).
constexpr double kDueTolerance = 1e-6;

}  // namespace

// Built inside a shared_ptr so that timers can hold weak_from_this(). load() runs before
// returning, so the status is already set.
std::shared_ptr<VideoPlayer> VideoPlayer::create(const URL& url) {
    auto player = std::shared_ptr<VideoPlayer>(new VideoPlayer(url));
    player->load();
    return player;
}

VideoPlayer::VideoPlayer(URL url) : m_url(std::move(url)) {}

VideoPlayer::~VideoPlayer() {
    // A timer still posted would otherwise call into a destroyed player.
    if (m_timerPending) {
        RunLoop::main().cancel(m_timer);
    }
    stopSound();
}

void VideoPlayer::load() {
    if (!m_url.isFileURL()) {
        m_status = PlayerStatus::failed;
        m_error = MediaError { MediaError::Code::Unreadable, m_url.absoluteString() + " is not a file URL" };
        return;
    }
    MediaError error;
    m_decoder = VideoDecoder::open(m_url.path(), &error);
    if (m_decoder) {
        double first = 0;
        m_image = m_decoder->imageAt(0, &first, &error);
    }
    if (!m_decoder || !m_image) {
        m_decoder.reset();
        m_status = PlayerStatus::failed;
        m_error = std::move(error);
        return;
    }
    double next = 0;
    // The decoder's next frame and its time mark when the picture next changes; with none,
    // m_nextFrameTime stays empty.
    if (m_decoder->nextFrame(&next)) {
        m_nextFrameTime = next;
    }
    // A file that does not tell its length ends with its last picture.
    m_duration =
        m_decoder->info().duration > 0 ? m_decoder->info().duration : std::numeric_limits<double>::infinity();
    if (m_decoder->info().hasAudio) {
        // When the audio cannot be decoded, the video plays silently.
        if (auto sound = decodeAudioTrack(m_url.path())) {
            m_voice = std::make_shared<AudioVoice>();
            m_voice->buffer = std::move(sound);
        }
    }
    m_status = PlayerStatus::readyToPlay;
}

double VideoPlayer::position() const {
    if (!m_playing) {
        return m_positionAtPlay;
    }
    // While playing: started at 2.0 at run loop time 100, at time 101.5 this gives 3.5, capped at
    // the duration.
    return std::min(m_duration, m_positionAtPlay + (RunLoop::main().now() - m_playStartedAt));
}

MediaTime VideoPlayer::currentTime() const {
    return MediaTime::fromSeconds(position());
}

MediaTime VideoPlayer::duration() const {
    return MediaTime::fromSeconds(m_duration);
}

void VideoPlayer::play() {
    assertMainThread();
    if (m_status != PlayerStatus::readyToPlay || m_playing) {
        return;
    }
    if (m_positionAtPlay >= m_duration - kDueTolerance) {
        seek(MediaTime::make(0, 1));  // played to the end: play again from the start
    }
    m_playing = true;
    m_playStartedAt = RunLoop::main().now();
    startSound();
    scheduleNextFrame();
}

void VideoPlayer::pause() {
    assertMainThread();
    if (!m_playing) {
        return;
    }
    m_positionAtPlay = position();
    m_playing = false;
    if (m_timerPending) {
        RunLoop::main().cancel(m_timer);
        m_timerPending = false;
    }
    stopSound();
}

void VideoPlayer::seek(MediaTime time) {
    assertMainThread();
    if (m_status != PlayerStatus::readyToPlay) {
        return;
    }
    // The old picture stays when no image is found at the target. The clock is rebased, and
    // observers hear of the seek even while paused.
    double target = std::clamp(time.seconds(), 0.0, m_duration);
    double shown = 0;
    if (auto image = m_decoder->imageAt(target, &shown, nullptr)) {
        m_image = std::move(image);
    }
    double next = 0;
    m_nextFrameTime.reset();
    if (m_decoder->nextFrame(&next)) {
        m_nextFrameTime = next;
    }
    m_positionAtPlay = target;
    m_playStartedAt = RunLoop::main().now();
    if (m_frameObserver) {
        m_frameObserver();
    }
    if (m_playing) {
        startSound();
        scheduleNextFrame();
    }
}

void VideoPlayer::scheduleNextFrame() {
    if (m_timerPending) {
        RunLoop::main().cancel(m_timer);
    }
    // The next frame's time, capped at the duration; with no next frame, the end. Position 2, next
    // frame 2.5 and start at 100 give a timer at 100.5.
    double due = m_nextFrameTime ? std::min(*m_nextFrameTime, m_duration) : m_duration;
    if (!std::isfinite(due)) {
        due = m_positionAtPlay;  // no more pictures and no known end: end now
    }
    double when = m_playStartedAt + std::max(0.0, due - m_positionAtPlay);
    m_timerPending = true;
    // Through a weak pointer: a player gone before the timer fires is left alone.
    m_timer = RunLoop::main().postAt(when, [weak = weak_from_this()] {
        if (auto player = weak.lock()) {
            player->m_timerPending = false;
            player->tick();
        }
    });
}

void VideoPlayer::tick() {
    if (!m_playing) {
        return;
    }
    double now = position();
    bool changed = false;
    // Every frame that is due is decoded; the last of them is the one shown, so a late clock passes
    // frames rather than falling behind. The decoder still holds the frame it answered last.
    while (m_nextFrameTime && *m_nextFrameTime <= now + kDueTolerance) {
        if (const AVFrame* due = m_decoder->lastFrame()) {
            if (auto image = m_decoder->imageFromFrame(*due)) {
                m_image = std::move(image);
                changed = true;
            }
        }
        double next = 0;
        m_nextFrameTime.reset();
        if (m_decoder->nextFrame(&next)) {
            m_nextFrameTime = next;
        }
    }
    if (changed && m_frameObserver) {
        m_frameObserver();
    }
    // The end comes at the duration, or when frames run out and the length is unknown. The
    // duration then shrinks to the clock, so position() and duration() agree.
    if (now >= m_duration - kDueTolerance || (!m_nextFrameTime && !std::isfinite(m_duration))) {
        m_duration = std::min(m_duration, now);
        reachEnd();
        return;
    }
    scheduleNextFrame();
}

void VideoPlayer::reachEnd() {
    // Parking the clock at the end makes the next play() start from the beginning.
    m_positionAtPlay = m_duration;
    m_playing = false;
    stopSound();
    if (m_endObserver) {
        m_endObserver();
    }
}

void VideoPlayer::startSound() {
    if (!m_voice) {
        return;
    }
    {
        // The voice's fields are changed under the mixer's mutex; the cursor is the clock position
        // in audio frames, so sound stays in step with the picture after a seek or pause.
        std::lock_guard lock(AudioMixer::shared().mutex());
        m_voice->cursorFrame = static_cast<std::size_t>(position() * AudioBuffer::kSampleRate);
        m_voice->loopsRemaining = 0;
        m_voice->volume = 1;
        m_voice->active = true;
    }
    AudioMixer::shared().start(m_voice);
}

void VideoPlayer::stopSound() {
    if (!m_voice) {
        return;
    }
    std::lock_guard lock(AudioMixer::shared().mutex());
    // Only marked inactive: the voice stays with the player and is started again by startSound().
    m_voice->active = false;
}

}  // namespace platform
