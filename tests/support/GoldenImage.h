#pragma once

#include <filesystem>
#include <memory>

#include "platform/graphics/Image.h"

namespace lumaro::testing {

// Golden pictures live beside the tests that own them. Run with LUMARO_UPDATE_GOLDEN=1 to write them
// anew after an intended change of the drawing, then look at them before committing. Antialiasing may
// differ by a step or two between library builds; shapes may not: at most one pixel in 200 may differ
// by more than `tolerance` in any channel.
void expectMatchesGolden(const platform::Image& image,
                         const std::filesystem::path& golden,
                         double tolerance = 8.0 / 255);

// `image` drawn at 1/`divisor` of its pixel size (a whole screen as a small golden picture).
std::shared_ptr<platform::Image> scaledDown(const platform::Image& image, int divisor);

}  // namespace lumaro::testing
