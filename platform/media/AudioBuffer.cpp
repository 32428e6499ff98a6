/*
 * Decodes a whole sound file into one AudioBuffer. decodeRest reserves the decoder's estimated
 * size, then drains the decoder to the end, and treats no samples as failure.
 */
#include "platform/media/AudioBuffer.h"

#include "platform/media/AudioFileDecoder.h"

namespace platform {

std::shared_ptr<const AudioBuffer> AudioBuffer::decodeFile(const std::string& path, std::string* error) {
    auto decoder = AudioFileDecoder::open(path, error);
    if (!decoder) {
        return nullptr;
    }
    return decodeRest(*decoder, path, error);
}

std::shared_ptr<AudioBuffer> AudioBuffer::decodeRest(AudioFileDecoder& decoder,
                                                     const std::string& path,
                                                     std::string* error) {
    auto buffer = std::make_shared<AudioBuffer>();
    buffer->samples.reserve(decoder.estimatedSampleCount());
    decoder.decodeToEnd(buffer->samples);
    // An empty result sets an error naming the path, since draining the decoder reports none.
    if (buffer->samples.empty()) {
        if (error) {
            *error = "could not decode " + path;
        }
        return nullptr;
    }
    return buffer;
}

}  // namespace platform
