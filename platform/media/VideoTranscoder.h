#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/media/MediaError.h"

namespace platform {

// Re-encodes the pictures of a video file as H.264 (libx264) and its sound, when it has any, as AAC,
// in a QuickTime or an MPEG-4 file. The pictures keep their times and their aspect; they are made
// smaller, never larger, to fit `maxLongSide` pixels on their longer side. The output is written
// under a temporary name beside its place and renamed there once complete, so a failed or
// cancelled transcode leaves no file behind. Encodes and writes on the calling thread, which waits
// until the transcode ends; the input is read and decoded on threads of its own meanwhile.
class VideoTranscoder {
public:
    enum class Container { quickTime, mpeg4 };

    struct Request {
        std::filesystem::path input;
        std::filesystem::path output;
        Container container { Container::mpeg4 };
        int maxLongSide { 0 };  // 0: the source's size
        int quality { 23 };     // x264's constant rate factor: lower is better and larger
    };

    // True when the output file is complete. `cancelled` is read between frames.
    static bool transcode(const Request& request, const std::atomic<bool>* cancelled, MediaError* error);
};

}  // namespace platform
