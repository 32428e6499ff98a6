#pragma once

// Sound files for the audio tests: 16-bit PCM WAV files written from given samples.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/AppContainer.h"

namespace media_test {

// Writes interleaved 16-bit samples of `channels` channels at `rate` as a WAV file in the container's
// tmp folder and answers its path.
inline std::string writeWav(const std::string& name,
                            const std::vector<std::int16_t>& samples,
                            int rate,
                            int channels = 1) {
    std::string path = (platform::AppContainer::tmp() / name).string();
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    auto put32 = [](std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [](std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(channels));
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate * channels * 2));
    put16(out, static_cast<std::uint16_t>(channels * 2));
    put16(out, 16);
    out.write("data", 4);
    put32(out, bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
    return path;
}

// The samples of a mono 440 Hz sine tone of `seconds` at `rate`.
inline std::vector<std::int16_t> toneSamples(double seconds, int rate) {
    auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] =
            static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / rate));
    }
    return samples;
}

// Writes a mono 16-bit WAV file holding a sine tone of `seconds` at `rate`.
inline std::string writeTone(const std::string& name, double seconds, int rate) {
    return writeWav(name, toneSamples(seconds, rate), rate);
}

}  // namespace media_test
