#pragma once

// Internal to the graphics code: the eight bytes every PNG file starts with.

#include <array>
#include <cstdint>

namespace platform::png {

inline constexpr std::array<std::uint8_t, 8> signature { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

}  // namespace platform::png
