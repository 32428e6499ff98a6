#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumaro::testing {

// Runs the built game headless with `script`, with `home` as its data home (the screen recorder's and
// the device's folders), its container in "home/container" and its photo library in "home/library",
// and answers its exit status (-1 when it could not be started or did not exit). `arguments` and
// `environment` ("NAME=value") are added to the launch; a sanitizer build's child keeps the test's
// sanitizer settings.
int playScript(const std::filesystem::path& home,
               const std::string& script,
               const std::vector<std::string>& arguments = {},
               const std::vector<std::string>& environment = {});

}  // namespace lumaro::testing
