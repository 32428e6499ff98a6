#pragma once

#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

namespace platform {

// The text attributes that bars take for their titles: a foreground colour and a font, each optional
// (what is not given keeps the bar's default).
struct TextAttributes {
    std::optional<Color> foregroundColor;
    std::optional<Font> font;

    bool operator==(const TextAttributes&) const = default;
};

}  // namespace platform
