/*
 * Describes a colour as four doubles with straight alpha and builds it from components, a grey
 * level, a packed 0xRRGGBB value or a fixed palette; every factory is constexpr, so colours can be
 * compile-time constants.
 */
#pragma once

#include <cstdint>

namespace platform {

// An sRGB colour with straight (not premultiplied) alpha, components 0 to 1.
struct Color {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 1 };

    static constexpr Color rgba(double r, double g, double b, double a = 1) { return { r, g, b, a }; }
    static constexpr Color white(double w, double a = 1) { return { w, w, w, a }; }
    // Reads only the low 24 bits as red, green and blue bytes, each divided by 255: 0x336699 gives
    // 0.2, 0.4 and 0.6; alpha comes from `a`, not from the value.
    static constexpr Color fromHex(std::uint32_t rgb, double a = 1) {
        return { ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a };
    }

    static constexpr Color clearColor() { return { 0, 0, 0, 0 }; }
    static constexpr Color blackColor() { return { 0, 0, 0, 1 }; }
    static constexpr Color whiteColor() { return { 1, 1, 1, 1 }; }
    static constexpr Color grayColor() { return { 0.5, 0.5, 0.5, 1 }; }
    static constexpr Color lightGrayColor() { return { 2.0 / 3, 2.0 / 3, 2.0 / 3, 1 }; }
    static constexpr Color darkGrayColor() { return { 1.0 / 3, 1.0 / 3, 1.0 / 3, 1 }; }
    static constexpr Color redColor() { return { 1, 0, 0, 1 }; }
    static constexpr Color greenColor() { return { 0, 1, 0, 1 }; }
    static constexpr Color blueColor() { return { 0, 0, 1, 1 }; }
    static constexpr Color yellowColor() { return { 1, 1, 0, 1 }; }
    static constexpr Color orangeColor() { return { 1, 0.5, 0, 1 }; }
    static constexpr Color systemBlueColor() { return { 0, 122 / 255.0, 1, 1 }; }

    constexpr Color withAlpha(double a) const { return { red, green, blue, a }; }
    // Compares the four doubles exactly, so colours reached by different arithmetic may compare
    // unequal.
    bool operator==(const Color&) const = default;
};

}  // namespace platform
