#include "platform/media/AudioBuffer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// Linear resampling is enough for short effects and music loops made for the game.
std::vector<float> resampleStereo(const std::vector<float>& input, int fromRate) {
    if (fromRate == AudioBuffer::kSampleRate || input.empty()) {
        return input;
    }
    std::size_t inFrames = input.size() / 2;
    double ratio = static_cast<double>(fromRate) / AudioBuffer::kSampleRate;
    auto outFrames = static_cast<std::size_t>(std::floor(static_cast<double>(inFrames) / ratio));
    std::vector<float> output(outFrames * 2);
    for (std::size_t i = 0; i < outFrames; ++i) {
        double source = static_cast<double>(i) * ratio;
        auto index = static_cast<std::size_t>(source);
        auto next = std::min(index + 1, inFrames - 1);
        auto t = static_cast<float>(source - static_cast<double>(index));
        for (int c = 0; c < 2; ++c) {
            output[i * 2 + c] = input[index * 2 + c] * (1 - t) + input[next * 2 + c] * t;
        }
    }
    return output;
}

}  // namespace

std::shared_ptr<const AudioBuffer> AudioBuffer::decodeFile(const std::string& path, std::string* error) {
    SF_INFO info {};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        if (error) {
            *error = sf_strerror(nullptr);
        }
        return nullptr;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0) {
        if (error) {
            *error = "no audio frames in " + path;
        }
        return nullptr;
    }
    // Read in blocks: some decoders (MP3) do not know their exact length up front.
    std::vector<float> block(static_cast<std::size_t>(4096 * info.channels));
    std::vector<float> stereo;
    for (;;) {
        sf_count_t got = sf_readf_float(file.get(), block.data(), 4096);
        if (got <= 0) {
            break;
        }
        for (sf_count_t f = 0; f < got; ++f) {
            const float* frame = &block[static_cast<std::size_t>(f * info.channels)];
            float left = frame[0];
            float right = info.channels > 1 ? frame[1] : frame[0];
            stereo.push_back(left);
            stereo.push_back(right);
        }
    }
    if (stereo.empty()) {
        if (error) {
            *error = "could not decode " + path;
        }
        return nullptr;
    }
    auto buffer = std::make_shared<AudioBuffer>();
    buffer->samples = resampleStereo(stereo, info.samplerate);
    return buffer;
}

}  // namespace platform
