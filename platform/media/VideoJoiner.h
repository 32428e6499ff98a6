#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Joins video files that one encoder setting made (the same codec, frame size and parameters) into one
// MP4 file, one after the other, without encoding again: each file's frames keep their spacing, and
// the next file starts one frame interval after the previous one ended. A file that cannot be read (for
// example one cut short before its first frame) is left out; with no readable file there is nothing to
// join. On failure the output file is removed, so that nothing half-written remains.
class VideoJoiner {
public:
    // The spacing put between the last frame of one file and the first of the next, in seconds.
    static constexpr double kGapSeconds = 1.0 / 30;

    // A message when the output could not be made.
    static std::optional<std::string> join(const std::vector<std::filesystem::path>& inputs,
                                           const std::filesystem::path& output);

    VideoJoiner() = delete;
};

}  // namespace platform
