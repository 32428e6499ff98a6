#pragma once

#include <cstdint>

namespace platform {

// A box of pixels: the part of a picture that changed.
struct PixelBox {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };

    bool isEmpty() const { return width <= 0 || height <= 0; }
    // The smallest box holding both.
    PixelBox unionWith(const PixelBox& other) const;
    // The part inside a picture of `pictureWidth` x `pictureHeight`.
    PixelBox clippedTo(int pictureWidth, int pictureHeight) const;
};

// Turns the screen's pictures (32-bit BGRA in memory, opaque) into the video's planar YUV 4:2:0
// (limited range, the standard-definition colour matrix, what players assume for such video), at
// the picture's own size or at half of it (each video pixel the average of two by two). Only a box of
// the picture is converted at a time, so a picture that changed in one place costs only that place.
class ScreenPictureConverter {
public:
    // Whether a picture of the source size becomes a video of the given size by this converter:
    // the same size, or half of it (rounded down to whole pixels, then to even).
    static bool handles(int sourceWidth, int sourceHeight, int width, int height);

    ScreenPictureConverter(int sourceWidth, int sourceHeight, int width, int height);

    // Converts the part of the video that the source box covers (widened to whole pairs of video
    // pixels), from `bgra` (rows `stride` bytes apart) into the three planes.
    void convert(const std::uint8_t* bgra,
                 int stride,
                 PixelBox source,
                 std::uint8_t* const planes[3],
                 const int linesizes[3]) const;

private:
    int m_sourceWidth;
    int m_sourceHeight;
    int m_width;
    int m_height;
    int m_factor;  // source pixels per video pixel, on each side: 1 or 2
};

}  // namespace platform
