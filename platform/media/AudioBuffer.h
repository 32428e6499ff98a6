#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class AudioFileDecoder;

// A decoded sound: interleaved stereo float samples at the mixer's rate.
struct AudioBuffer {
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    std::vector<float> samples;

    std::size_t frameCount() const { return samples.size() / kChannels; }
    double duration() const { return static_cast<double>(frameCount()) / kSampleRate; }

    // Decodes a sound file (any format libsndfile reads: CAF, MP3, WAV, ...), converted to stereo at
    // the mixer's rate. None when the file is missing or cannot be decoded; `error` says why.
    static std::shared_ptr<const AudioBuffer> decodeFile(const std::string& path,
                                                         std::string* error = nullptr);
    // The rest of what `decoder` (opened on `path`) holds, whole. None when it gives no samples.
    static std::shared_ptr<AudioBuffer> decodeRest(AudioFileDecoder& decoder,
                                                   const std::string& path,
                                                   std::string* error = nullptr);
};

}  // namespace platform
