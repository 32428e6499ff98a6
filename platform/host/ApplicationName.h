#pragma once

#include <string>

namespace platform {

// The application's name as the platform shows it: the main bundle's "CFBundleDisplayName", else
// its "CFBundleName", else the name of its folder without the extension.
std::string applicationDisplayName();

}  // namespace platform
