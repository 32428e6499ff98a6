#include "platform/media/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioFileDecoder.h"

namespace platform {

namespace {

// Decoded before the player is made: effects are shorter, so they are whole at once.
constexpr std::size_t kLeadSeconds = 1;

// What the global queue needs to decode the rest of a sound and hand it to the voice.
struct RestOfSound {
    std::unique_ptr<AudioFileDecoder> decoder;
    std::vector<float> samples;  // the start, already decoded; the rest is appended
    std::promise<std::shared_ptr<const AudioBuffer>> whole;
    std::weak_ptr<AudioVoice> voice;

    void decode() {
        const auto second = static_cast<std::size_t>(decoder->sourceRate());
        while (decoder->decode(second, samples)) {
        }
        decoder->finish(samples);
        decoder.reset();
        auto buffer = std::make_shared<AudioBuffer>();
        buffer->samples = std::move(samples);
        {
            std::lock_guard lock(AudioMixer::shared().mutex());
            if (auto playing = voice.lock()) {
                playing->buffer = buffer;
                playing->awaitingRest = false;
            }
        }
        whole.set_value(std::move(buffer));
    }
};

}  // namespace

std::shared_ptr<AudioPlayer> AudioPlayer::createWithContentsOfFile(const std::string& path,
                                                                   std::string* error) {
    auto decoder = AudioFileDecoder::open(path, error);
    if (!decoder) {
        return nullptr;
    }
    auto rest = std::make_shared<RestOfSound>();
    rest->samples.reserve(decoder->estimatedSampleCount());
    const bool more =
        decoder->decode(kLeadSeconds * static_cast<std::size_t>(decoder->sourceRate()), rest->samples);
    if (!more) {
        decoder->finish(rest->samples);
    }
    if (rest->samples.empty()) {
        if (error) {
            *error = "could not decode " + path;
        }
        return nullptr;
    }
    auto start = std::make_shared<AudioBuffer>();
    if (more) {
        start->samples = rest->samples;
    } else {
        start->samples = std::move(rest->samples);
        rest->whole.set_value(start);
    }
    auto player = std::shared_ptr<AudioPlayer>(new AudioPlayer(path, rest->whole.get_future().share()));
    player->m_voice->buffer = start;
    if (more) {
        player->m_voice->awaitingRest = true;
        rest->decoder = std::move(decoder);
        rest->voice = player->m_voice;
        DispatchQueue::global()->async([rest] { rest->decode(); });
    }
    return player;
}

AudioPlayer::AudioPlayer(std::string path, std::shared_future<std::shared_ptr<const AudioBuffer>> decoded)
    : m_path(std::move(path)), m_decoded(std::move(decoded)), m_voice(std::make_shared<AudioVoice>()) {}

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
