#include "platform/media/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/RunLoop.h"

namespace platform {

std::shared_ptr<AudioPlayer> AudioPlayer::createWithContentsOfFile(const std::string& path,
                                                                   std::string* error) {
    auto buffer = AudioBuffer::decodeFile(path, error);
    if (!buffer) {
        return nullptr;
    }
    return std::shared_ptr<AudioPlayer>(new AudioPlayer(path, std::move(buffer)));
}

AudioPlayer::AudioPlayer(std::string path, std::shared_ptr<const AudioBuffer> buffer)
    : m_path(std::move(path)), m_buffer(std::move(buffer)), m_voice(std::make_shared<AudioVoice>()) {
    m_voice->buffer = m_buffer;
}

AudioPlayer::~AudioPlayer() {
    std::lock_guard lock(AudioMixer::shared().mutex());
    m_voice->active = false;
}

void AudioPlayer::setVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    std::lock_guard lock(AudioMixer::shared().mutex());
    m_voice->volume = m_volume;
}

bool AudioPlayer::prepareToPlay() {
    return true;
}

double AudioPlayer::playLength() const {
    if (m_numberOfLoops < 0) {
        return std::numeric_limits<double>::infinity();
    }
    return duration() * (m_numberOfLoops + 1);
}

double AudioPlayer::elapsedSincePlay() const {
    return m_positionAtPlay + (RunLoop::main().now() - m_playStartedAt);
}

bool AudioPlayer::isPlaying() const {
    return m_playing && elapsedSincePlay() < playLength();
}

double AudioPlayer::currentTime() const {
    if (!m_playing) {
        return m_positionAtPlay;
    }
    double elapsed = elapsedSincePlay();
    if (elapsed >= playLength()) {
        return 0;  // a finished player stands at the start again
    }
    return std::fmod(elapsed, duration());
}

void AudioPlayer::setCurrentTime(double seconds) {
    bool wasPlaying = isPlaying();
    m_positionAtPlay = std::clamp(seconds, 0.0, duration());
    m_playStartedAt = RunLoop::main().now();
    std::lock_guard lock(AudioMixer::shared().mutex());
    m_voice->cursorFrame = static_cast<std::size_t>(m_positionAtPlay * AudioBuffer::kSampleRate);
    m_playing = wasPlaying;
}

bool AudioPlayer::play() {
    if (isPlaying()) {
        return true;
    }
    m_positionAtPlay = currentTime();
    m_playStartedAt = RunLoop::main().now();
    m_playing = true;
    {
        std::lock_guard lock(AudioMixer::shared().mutex());
        m_voice->cursorFrame = static_cast<std::size_t>(m_positionAtPlay * AudioBuffer::kSampleRate);
        m_voice->loopsRemaining = m_numberOfLoops;
        m_voice->volume = m_volume;
        m_voice->active = true;
    }
    AudioMixer::shared().start(m_voice);
    return true;
}

void AudioPlayer::stop() {
    m_positionAtPlay = currentTime();
    m_playing = false;
    std::lock_guard lock(AudioMixer::shared().mutex());
    m_voice->active = false;
}

}  // namespace platform
