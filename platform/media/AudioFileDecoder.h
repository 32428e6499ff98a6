#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Decodes a sound file (any format libsndfile reads: CAF, MP3, WAV, ...) block by block into
// interleaved stereo float samples at the mixer's rate (AudioBuffer::kSampleRate), so that a caller
// can play the start of a long sound while the rest is still being decoded. The output of any split
// into blocks is the same as decoding the whole file at once. One thread at a time.
class AudioFileDecoder {
public:
    // None when the file is missing or is not a sound; `error` says why.
    static std::unique_ptr<AudioFileDecoder> open(const std::string& path, std::string* error = nullptr);
    // Starts loading the decoding library on a thread of its own, so that a first open() that comes soon
    // on a busy thread (a launch's music, on the main thread) finds it loaded. open() loads it otherwise.
    static void prepareInBackground();
    ~AudioFileDecoder();
    AudioFileDecoder(const AudioFileDecoder&) = delete;
    AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

    // Decodes up to `sourceFrames` more frames of the file and appends what they give to `out`;
    // answers false once the file has no more frames (or cannot be read further).
    bool decode(std::size_t sourceFrames, std::vector<float>& out);
    // Appends the frames held back until the end of the file was known; call once, at the end.
    void finish(std::vector<float>& out);
    // Decodes the rest of the file and appends it, the held-back frames included (finish() is done).
    void decodeToEnd(std::vector<float>& out);

    int sourceRate() const { return m_sourceRate; }
    // The length in samples at the mixer's rate that the file announces (some formats, MP3 among
    // them, only estimate it): a size to reserve, not a promise.
    std::size_t estimatedSampleCount() const;

private:
    struct File;
    AudioFileDecoder(std::unique_ptr<File> file, int channels, int sourceRate, long long frames);
    void resampleInto(std::vector<float>& out, bool atEnd);

    std::unique_ptr<File> m_file;
    int m_channels { 0 };
    int m_sourceRate { 0 };
    long long m_announcedFrames { 0 };
    std::vector<float> m_block;
    // Linear resampling state: the source frames not yet consumed (stereo), the index in the whole
    // file of the first of them, and the next output frame to make.
    std::vector<float> m_pending;
    std::size_t m_pendingStart { 0 };
    std::size_t m_nextOutput { 0 };
};

}  // namespace platform
