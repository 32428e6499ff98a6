#pragma once

#include <filesystem>
#include <memory>

#include "platform/media/AudioBuffer.h"
#include "platform/media/MediaError.h"

namespace platform {

// The sound of a video file, decoded whole with libavcodec and converted with libswresample to the
// mixer's stereo rate. None, with `error` set, when the file has no sound or it cannot be decoded.
std::shared_ptr<const AudioBuffer> decodeAudioTrack(const std::filesystem::path& path,
                                                    MediaError* error = nullptr);

}  // namespace platform
