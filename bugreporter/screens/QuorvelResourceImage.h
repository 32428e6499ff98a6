#pragma once

#include <memory>
#include <string_view>

#include "platform/graphics/Image.h"

namespace quorvel {

// The PNG image `name` of the framework's resource bundle "QuorvelSwift.bundle", read from its file
// path; none when the bundle or the file is missing (the screens then show an empty image view).
std::shared_ptr<platform::Image> quorvelResourceImage(std::string_view name);

}  // namespace quorvel
