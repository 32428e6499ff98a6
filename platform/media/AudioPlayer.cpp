#include "platform/media/AudioPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/HugePageAdvice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioFileDecoder.h"

namespace platform {

namespace {

// Sounds that announce at most this length (the game's effects) are decoded whole when the player is
// made, so that they are ready at once; longer ones (music) are decoded on a global queue.
constexpr std::size_t kLeadSeconds = 1;
// The rest of a long sound is decoded in slices this fraction of a second of the file long, so that a
// caller who needs the whole sound waits at most one slice before finishing the decoding itself.
constexpr std::size_t kSlicesPerSecond = 4;
// The lowest priority a thread may take without privileges: it still gets a share of a busy
// processor, so the music never waits for an idle one.
constexpr int kLowestNice = 19;

// What decoding a long sound and handing it to the voice needs: first its first second, at the global
// queue's priority, so that the voice sounds from launch, then the rest on a thread of its own at the
// lowest priority, so that it yields to the launch. A thread cannot raise its priority again without
// privileges, hence a thread that ends with the decoding rather than a pool thread lowered for a while.
// Whoever needs the whole sound first (finishNow) decodes what is left itself, at its own priority.
struct SoundDecode {
    std::mutex mutex;
    std::unique_ptr<AudioFileDecoder> decoder;  // none once the whole sound is handed over
    std::vector<float> samples;
    std::promise<std::shared_ptr<const AudioBuffer>> whole;
    std::weak_ptr<AudioVoice> voice;
    int sourceRate { 0 };

    void run() {
        if (!decodeSlice(kLeadSeconds * static_cast<std::size_t>(sourceRate), true)) {
            return;
        }
        try {
            std::thread rest([this] {
                setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestNice);
                finishNow();
            });
            rest.join();
        } catch (const std::system_error&) {
            finishNow();  // no thread to be had: the rest at the queue's priority
        }
    }

    void finishNow() {
        const std::size_t slice =
            std::max<std::size_t>(static_cast<std::size_t>(sourceRate) / kSlicesPerSecond, 1);
        while (decodeSlice(slice, false)) {
        }
    }

private:
    // Decodes up to `sourceFrames` more frames; at the end hands the whole sound over. Answers whether
    // more remain. `lead`: the first slice, handed to the voice at once.
    bool decodeSlice(std::size_t sourceFrames, bool lead) {
        std::lock_guard lock(mutex);
        if (!decoder) {
            return false;
        }
        const bool more = decoder->decode(sourceFrames, samples);
        if (more) {
            if (lead && !samples.empty()) {
                auto start = std::make_shared<AudioBuffer>();
                start->samples = samples;
                handToVoice(std::move(start), true);
            }
            return true;
        }
        decoder->finish(samples);
        decoder.reset();
        auto buffer = std::make_shared<AudioBuffer>();
        buffer->samples = std::move(samples);
        // A file that opened but gives no samples leaves the voice without a buffer: silent.
        handToVoice(buffer->samples.empty() ? nullptr : buffer, false);
        whole.set_value(std::move(buffer));
        return false;
    }

    void handToVoice(std::shared_ptr<const AudioBuffer> buffer, bool awaitingRest) const {
        std::lock_guard lock(AudioMixer::shared().mutex());
        if (auto playing = voice.lock()) {
            playing->buffer = std::move(buffer);
            playing->awaitingRest = awaitingRest;
        }
    }
};

}  // namespace

std::shared_ptr<AudioPlayer> AudioPlayer::createWithContentsOfFile(const std::string& path,
                                                                   std::string* error) {
    auto decoder = AudioFileDecoder::open(path, error);
    if (!decoder) {
        return nullptr;
    }
    const std::size_t lead = kLeadSeconds * AudioBuffer::kSampleRate * AudioBuffer::kChannels;
    if (decoder->estimatedSampleCount() > lead) {
        auto decode = std::make_shared<SoundDecode>();
        auto player = std::shared_ptr<AudioPlayer>(new AudioPlayer(path, decode->whole.get_future().share()));
        // Silent where it stands until the first second arrives.
        player->m_voice->awaitingRest = true;
        decode->samples.reserve(decoder->estimatedSampleCount());
        // Megabytes written a little at a time while the launch goes on: on huge pages they take a
        // handful of faults instead of one every 4 KB.
        adviseHugePagesInside(decode->samples.data(), decode->samples.capacity() * sizeof(float));
        decode->sourceRate = decoder->sourceRate();
        decode->decoder = std::move(decoder);
        decode->voice = player->m_voice;
        player->m_finishDecode = [decode] { decode->finishNow(); };
        DispatchQueue::global()->async([decode] { decode->run(); });
        return player;
    }
    std::shared_ptr<const AudioBuffer> buffer = AudioBuffer::decodeRest(*decoder, path, error);
    if (!buffer) {
        return nullptr;
    }
    std::promise<std::shared_ptr<const AudioBuffer>> whole;
    whole.set_value(buffer);
    auto player = std::shared_ptr<AudioPlayer>(new AudioPlayer(path, whole.get_future().share()));
    player->m_voice->buffer = std::move(buffer);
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

const AudioBuffer& AudioPlayer::whole() const {
    using namespace std::chrono_literals;
    if (m_finishDecode && m_decoded.wait_for(0s) != std::future_status::ready) {
        m_finishDecode();
    }
    return *m_decoded.get();
}

bool AudioPlayer::decodedEmpty() const {
    using namespace std::chrono_literals;
    return m_decoded.wait_for(0s) == std::future_status::ready && m_decoded.get()->samples.empty();
}

double AudioPlayer::playLength() const {
    if (m_numberOfLoops < 0) {
        // Asked without waiting for the decode: an endless sound plays from play() on.
        return decodedEmpty() ? 0 : std::numeric_limits<double>::infinity();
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
    const double length = duration();
    return length > 0 ? std::fmod(elapsed, length) : 0;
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
