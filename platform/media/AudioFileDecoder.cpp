#include "platform/media/AudioFileDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/DelayedLibrary.h"
#include "platform/media/AudioBuffer.h"
#include "platform/media/SoundFileLibrary.h"

namespace platform {

struct AudioFileDecoder::File {
    SNDFILE* handle { nullptr };
    ~File() { sf_close(handle); }
};

std::unique_ptr<AudioFileDecoder> AudioFileDecoder::open(const std::string& path, std::string* error) {
    SF_INFO info {};
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    if (handle == nullptr) {
        if (error) {
            *error = sf_strerror(nullptr);
        }
        return nullptr;
    }
    auto file = std::make_unique<File>();
    file->handle = handle;
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0) {
        if (error) {
            *error = "no audio frames in " + path;
        }
        return nullptr;
    }
    return std::unique_ptr<AudioFileDecoder>(
        new AudioFileDecoder(std::move(file), info.channels, info.samplerate, info.frames));
}

void AudioFileDecoder::prepareInBackground() {
    soundFileLibrary().startLoadingInBackground();
}

AudioFileDecoder::AudioFileDecoder(std::unique_ptr<File> file, int channels, int sourceRate, long long frames)
    : m_file(std::move(file)), m_channels(channels), m_sourceRate(sourceRate), m_announcedFrames(frames) {}

AudioFileDecoder::~AudioFileDecoder() = default;

std::size_t AudioFileDecoder::estimatedSampleCount() const {
    const double frames = static_cast<double>(m_announcedFrames) * AudioBuffer::kSampleRate / m_sourceRate;
    return static_cast<std::size_t>(std::ceil(frames)) * AudioBuffer::kChannels;
}

bool AudioFileDecoder::decode(std::size_t sourceFrames, std::vector<float>& out) {
    // Read in blocks: some decoders (MP3) do not know their exact length up front.
    constexpr sf_count_t kBlockFrames = 4096;
    m_block.resize(static_cast<std::size_t>(kBlockFrames * m_channels));
    std::size_t done = 0;
    bool more = true;
    while (done < sourceFrames) {
        const auto want =
            static_cast<sf_count_t>(std::min(static_cast<std::size_t>(kBlockFrames), sourceFrames - done));
        const sf_count_t got = sf_readf_float(m_file->handle, m_block.data(), want);
        if (got <= 0) {
            more = false;
            break;
        }
        // Sized once and written by index: no append checks per sample.
        std::size_t at = m_pending.size();
        m_pending.resize(at + static_cast<std::size_t>(got) * 2);
        for (sf_count_t f = 0; f < got; ++f, at += 2) {
            const float* frame = &m_block[static_cast<std::size_t>(f * m_channels)];
            m_pending[at] = frame[0];
            m_pending[at + 1] = m_channels > 1 ? frame[1] : frame[0];
        }
        done += static_cast<std::size_t>(got);
    }
    resampleInto(out, false);
    return more;
}

void AudioFileDecoder::finish(std::vector<float>& out) {
    resampleInto(out, true);
}

void AudioFileDecoder::decodeToEnd(std::vector<float>& out) {
    // A second of the file at a time, so that the source samples are never held whole.
    while (decode(static_cast<std::size_t>(m_sourceRate), out)) {
    }
    finish(out);
}

void AudioFileDecoder::resampleInto(std::vector<float>& out, bool atEnd) {
    // Linear resampling is enough for short effects and music loops made for the game. Output frame i
    // lies at source position i * ratio, between two source frames (the last one repeated at the end);
    // the whole sound gives floor(source frames / ratio) output frames.
    const std::size_t seen = m_pendingStart + m_pending.size() / 2;
    if (m_sourceRate == AudioBuffer::kSampleRate) {
        out.insert(out.end(), m_pending.begin(), m_pending.end());
        m_pendingStart = seen;
        m_pending.clear();
        return;
    }
    if (seen == 0) {
        return;
    }
    const double ratio = static_cast<double>(m_sourceRate) / AudioBuffer::kSampleRate;
    const auto total = static_cast<std::size_t>(std::floor(static_cast<double>(seen) / ratio));
    // Sized for every frame that may come, written by index, then cut to those that did.
    std::size_t at = out.size();
    out.resize(at + (total - std::min(total, m_nextOutput)) * 2);
    for (; m_nextOutput < total; ++m_nextOutput) {
        const double source = static_cast<double>(m_nextOutput) * ratio;
        const auto index = static_cast<std::size_t>(source);
        if (!atEnd && index + 1 >= seen) {
            break;  // its second neighbour comes with the next block
        }
        const std::size_t next = std::min(index + 1, seen - 1);
        const auto t = static_cast<float>(source - static_cast<double>(index));
        for (std::size_t c = 0; c < 2; ++c, ++at) {
            out[at] = m_pending[(index - m_pendingStart) * 2 + c] * (1 - t) +
                      m_pending[(next - m_pendingStart) * 2 + c] * t;
        }
    }
    out.resize(at);
    // Source frames before the next output's position are needed no more.
    const auto keepFrom = std::min(
        seen, std::max(m_pendingStart, static_cast<std::size_t>(static_cast<double>(m_nextOutput) * ratio)));
    m_pending.erase(m_pending.begin(),
                    m_pending.begin() + static_cast<std::ptrdiff_t>((keepFrom - m_pendingStart) * 2));
    m_pendingStart = keepFrom;
}

}  // namespace platform
