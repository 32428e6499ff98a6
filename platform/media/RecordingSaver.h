#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/PlistValue.h"

namespace platform {

// Puts a finished screen recording into the device's photo library as its newest video, dated
// `created`; the file itself is left where it is. A message when it could not be saved (nothing is
// added to the library then). Safe from any thread.
std::optional<std::string> saveRecording(const std::filesystem::path& video, const Date& created);

}  // namespace platform
