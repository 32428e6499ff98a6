/*
 * Hands a finished recording to the photo library and returns a message naming the library's
 * reason when it refuses, or nothing on success.
 */
#include "platform/media/RecordingSaver.h"

#include "platform/media/MediaError.h"
#include "platform/photos/PhotoLibrary.h"

namespace platform {

std::optional<std::string> saveRecording(const std::filesystem::path& video, const Date& created) {
    MediaError error;
    if (!PhotoLibrary::saveVideoFile(video, created, &error)) {
        return "the recording could not be saved into the photo library: " + error.message;
    }
    return std::nullopt;
}

}  // namespace platform
