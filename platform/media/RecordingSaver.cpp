#include "platform/media/RecordingSaver.h"

#include <system_error>

#include "platform/foundation/UUID.h"
#include "platform/media/ScreenRecorder.h"

namespace platform {

std::optional<std::string> saveRecording(const std::filesystem::path& video, const Date& created) {
    (void)created;
    std::filesystem::path library = ScreenRecorder::shared().folder().parent_path() / "Recordings";
    std::error_code error;
    std::filesystem::create_directories(library, error);
    std::filesystem::path target = library / (uuidString() + ".mp4");
    if (!error) {
        std::filesystem::copy_file(video, target, error);
    }
    if (error) {
        std::filesystem::remove(target, error);
        return "the recording could not be saved: " + error.message();
    }
    return std::nullopt;
}

}  // namespace platform
