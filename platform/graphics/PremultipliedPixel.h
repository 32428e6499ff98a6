#pragma once

// Internal to the graphics code: straight R, G, B, A samples to cairo's native-endian premultiplied
// 32-bit pixel, rounded the one way every PNG decoder of ours rounds.

#include <cstdint>

namespace platform::premultiplied_pixel {

// alpha * colour / 255, rounded to nearest.
inline std::uint32_t multiplyAlpha(std::uint32_t alpha, std::uint32_t colour) {
    const std::uint32_t product = alpha * colour + 0x80;
    return (product + (product >> 8)) >> 8;
}

// Without a branch: alpha 0 gives 0 and alpha 255 the colour itself, exactly.
inline std::uint32_t fromStraight(std::uint32_t red,
                                  std::uint32_t green,
                                  std::uint32_t blue,
                                  std::uint32_t alpha) {
    return alpha << 24 | multiplyAlpha(alpha, red) << 16 | multiplyAlpha(alpha, green) << 8 |
           multiplyAlpha(alpha, blue);
}

}  // namespace platform::premultiplied_pixel
