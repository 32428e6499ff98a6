#include "platform/media/AudioBuffer.h"

#include "platform/media/AudioFileDecoder.h"

namespace platform {

std::shared_ptr<const AudioBuffer> AudioBuffer::decodeFile(const std::string& path, std::string* error) {
    auto decoder = AudioFileDecoder::open(path, error);
    if (!decoder) {
        return nullptr;
    }
    auto buffer = std::make_shared<AudioBuffer>();
    buffer->samples.reserve(decoder->estimatedSampleCount());
    // A second of the file at a time, so that the source samples are never held whole.
    while (decoder->decode(static_cast<std::size_t>(decoder->sourceRate()), buffer->samples)) {
    }
    decoder->finish(buffer->samples);
    if (buffer->samples.empty()) {
        if (error) {
            *error = "could not decode " + path;
        }
        return nullptr;
    }
    return buffer;
}

}  // namespace platform
