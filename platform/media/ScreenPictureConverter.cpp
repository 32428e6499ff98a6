/*
 * Converts changed boxes of a BGRA screen picture into the three planes of 4:2:0 video, at the
 * same size or at half size. convert clips the source box, maps it to video pixels and widens it
 * to even edges. convertBox then walks that box two by two: videoPixel gives each video pixel (one
 * source pixel, or the rounded mean of two by two), and each quad yields four luma samples and one
 * blue-difference and one red-difference sample from their sum. Plane bytes outside the box are
 * not written, so they keep what earlier pictures left there.
 */
#include "platform/media/ScreenPictureConverter.h"

#include <algorithm>

namespace platform {

// An empty box adds nothing, so a default box can gather changes one by one; {0,0,4,4} with
// {2,6,2,2} gives {0,0,4,8}.
PixelBox PixelBox::unionWith(const PixelBox& other) const {
    if (isEmpty()) {
        return other;
    }
    if (other.isEmpty()) {
        return *this;
    }
    const int left = std::min(x, other.x);
    const int top = std::min(y, other.y);
    const int right = std::max(x + width, other.x + other.width);
    const int bottom = std::max(y + height, other.y + other.height);
    return { left, top, right - left, bottom - top };
}

// Negative sizes count as zero, and right and bottom are clamped no lower than left and top, so
// the size is never negative; x -3 with width 10 in a picture 5 wide gives x 0, width 5.
PixelBox PixelBox::clippedTo(int pictureWidth, int pictureHeight) const {
    const int left = std::clamp(x, 0, pictureWidth);
    const int top = std::clamp(y, 0, pictureHeight);
    const int right = std::clamp(x + std::max(width, 0), left, pictureWidth);
    const int bottom = std::clamp(y + std::max(height, 0), top, pictureHeight);
    return { left, top, right - left, bottom - top };
}

namespace {

// Clears the lowest bit: 7 becomes 6, 6 stays 6.
int evenDown(int value) {
    return value & ~1;
}

// 5 becomes 6, 6 stays 6.
int evenUp(int value) {
    return (value + 1) & ~1;
}

// Ints rather than bytes, so sums of several pixels fit.
struct Rgb {
    int red { 0 };
    int green { 0 };
    int blue { 0 };
};

// The video pixel (x, y): the source pixel, or the average of its factor x factor source pixels.
template <int Factor>
Rgb videoPixel(const std::uint8_t* bgra, int stride, int sourceWidth, int sourceHeight, int x, int y) {
    // Memory order is blue, green, red, alpha, so p[2] is red and alpha is never read.
    if constexpr (Factor == 1) {
        const std::uint8_t* p =
            bgra + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4;
        return { p[2], p[1], p[0] };
    } else {
        Rgb sum;
        for (int dy = 0; dy < Factor; ++dy) {
            // The row and column are clamped to the last ones, so a read never passes the source's
            // edge.
            const int sy = std::min(y * Factor + dy, sourceHeight - 1);
            for (int dx = 0; dx < Factor; ++dx) {
                const int sx = std::min(x * Factor + dx, sourceWidth - 1);
                const std::uint8_t* p =
                    bgra + static_cast<std::ptrdiff_t>(sy) * stride + static_cast<std::ptrdiff_t>(sx) * 4;
                sum.red += p[2];
                sum.green += p[1];
                sum.blue += p[0];
            }
        }
        constexpr int kCount = Factor * Factor;
        // Adding half the count before dividing rounds to the nearest: sums 5 and 6 over four give
        // 1 and 2.
        return { (sum.red + kCount / 2) / kCount, (sum.green + kCount / 2) / kCount,
                 (sum.blue + kCount / 2) / kCount };
    }
}

// The coefficients are scaled by 256, 128 rounds the shift and 16 is the floor: black gives 16,
// white gives (220 × 255 + 128) >> 8 = 219, plus 16, 235.
std::uint8_t luma(const Rgb& c) {
    return static_cast<std::uint8_t>(((66 * c.red + 129 * c.green + 25 * c.blue + 128) >> 8) + 16);
}

// Chroma from the sum of four pixels.
std::uint8_t blueDifference(const Rgb& sum) {
    return static_cast<std::uint8_t>(((-38 * sum.red - 74 * sum.green + 112 * sum.blue + 512) >> 10) + 128);
}

std::uint8_t redDifference(const Rgb& sum) {
    return static_cast<std::uint8_t>(((112 * sum.red - 94 * sum.green - 18 * sum.blue + 512) >> 10) + 128);
}

// The box must start on even coordinates and have even width and height, so y + 1 and x + 1 stay
// inside it; each quad's chroma lands at half its coordinates.
template <int Factor>
void convertBox(const std::uint8_t* bgra,
                int stride,
                int sourceWidth,
                int sourceHeight,
                PixelBox video,
                std::uint8_t* const planes[3],
                const int linesizes[3]) {
    for (int y = video.y; y < video.y + video.height; y += 2) {
        std::uint8_t* luma0 = planes[0] + static_cast<std::ptrdiff_t>(y) * linesizes[0];
        std::uint8_t* luma1 = luma0 + linesizes[0];
        // Chroma planes have half as many rows, so row y and row y + 1 share row y / 2.
        std::uint8_t* blue = planes[1] + static_cast<std::ptrdiff_t>(y / 2) * linesizes[1];
        std::uint8_t* red = planes[2] + static_cast<std::ptrdiff_t>(y / 2) * linesizes[2];
        for (int x = video.x; x < video.x + video.width; x += 2) {
            const Rgb quad[4] = { videoPixel<Factor>(bgra, stride, sourceWidth, sourceHeight, x, y),
                                  videoPixel<Factor>(bgra, stride, sourceWidth, sourceHeight, x + 1, y),
                                  videoPixel<Factor>(bgra, stride, sourceWidth, sourceHeight, x, y + 1),
                                  videoPixel<Factor>(bgra, stride, sourceWidth, sourceHeight, x + 1, y + 1) };
            luma0[x] = luma(quad[0]);
            luma0[x + 1] = luma(quad[1]);
            luma1[x] = luma(quad[2]);
            luma1[x + 1] = luma(quad[3]);
            Rgb sum;
            for (const Rgb& c : quad) {
                sum.red += c.red;
                sum.green += c.green;
                sum.blue += c.blue;
            }
            blue[x / 2] = blueDifference(sum);
            red[x / 2] = redDifference(sum);
        }
    }
}

}  // namespace

// Width and height must be even for 4:2:0. A 1125 × 2436 source accepts 1125 × 2436 or 562 × 1218;
// a 1170-wide source halves to 585, and then to 584.
bool ScreenPictureConverter::handles(int sourceWidth, int sourceHeight, int width, int height) {
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) {
        return false;
    }
    if (width == sourceWidth && height == sourceHeight) {
        return true;
    }
    return width == evenDown(sourceWidth / 2) && height == evenDown(sourceHeight / 2);
}

// Any size other than the source's own is taken as the half size, the other case handles accepts.
ScreenPictureConverter::ScreenPictureConverter(int sourceWidth, int sourceHeight, int width, int height)
    : m_sourceWidth(sourceWidth),
      m_sourceHeight(sourceHeight),
      m_width(width),
      m_height(height),
      m_factor(width == sourceWidth && height == sourceHeight ? 1 : 2) {}

void ScreenPictureConverter::convert(const std::uint8_t* bgra,
                                     int stride,
                                     PixelBox source,
                                     std::uint8_t* const planes[3],
                                     const int linesizes[3]) const {
    // Clipping first keeps reads inside the picture whatever box the caller passes.
    source = source.clippedTo(m_sourceWidth, m_sourceHeight);
    if (source.isEmpty()) {
        return;
    }
    // The video pixels the box touches, widened to whole pairs (a chroma sample covers two by two).
    const int left = evenDown(source.x / m_factor);
    const int top = evenDown(source.y / m_factor);
    // Far edges round up before dividing: with factor 2, source x 5 and width 3 give left
    // evenDown(2) = 2 and right evenUp(9 / 2) = 4, so video columns 2 and 3 cover source columns 4
    // to 7. m_width is even, so the clamp keeps the edge even.
    const int right = std::min(m_width, evenUp((source.x + source.width + m_factor - 1) / m_factor));
    const int bottom = std::min(m_height, evenUp((source.y + source.height + m_factor - 1) / m_factor));
    // A box that maps to no video pixels leaves the planes as they are.
    if (right <= left || bottom <= top) {
        return;
    }
    const PixelBox video { left, top, right - left, bottom - top };
    // The factor is a template argument, so the same-size path has no averaging loop.
    if (m_factor == 1) {
        convertBox<1>(bgra, stride, m_sourceWidth, m_sourceHeight, video, planes, linesizes);
    } else {
        convertBox<2>(bgra, stride, m_sourceWidth, m_sourceHeight, video, planes, linesizes);
    }
}

}  // namespace platform
