#pragma once

#include <filesystem>
#include <string>

#include "platform/graphics/Color.h"

namespace lumaro::testing {

// A video that a test writes for itself with libav: `frameRate` frames a second for `seconds`, each
// frame a picture whose left half is frameColor(n) and whose right half is white, encoded without loss
// (H.264 at quantiser 0) with full colour (4:4:4), or with `halfChroma` with colour at half size (4:2:0,
// as the screen recorder writes); with `audio`, a 440 Hz tone as AAC.
struct TestVideo {
    int width { 64 };
    int height { 48 };
    int frameRate { 10 };
    double seconds { 2 };
    std::string container { "mp4" };  // "mp4" or "mov"
    bool audio { false };
    int quantiser { 0 };  // 0: lossless
    bool halfChroma { false };

    // Writes the file; false when libav refused (the reason goes to the test's log).
    bool write(const std::filesystem::path& path) const;

    // The colour of frame n's left half.
    static platform::Color frameColor(int frame);
};

// What libavformat finds in a file: its container's name, its streams' codecs and picture size, and
// its length; empty values when it cannot open the file.
struct VideoProbe {
    std::string format;
    std::string videoCodec;
    std::string audioCodec;
    int width { 0 };
    int height { 0 };
    double duration { 0 };
};
VideoProbe probeVideo(const std::filesystem::path& file);

// Whether two colours match within `tolerance` (0..1) on each of red, green and blue.
bool closeColors(const platform::Color& a, const platform::Color& b, double tolerance = 0.03);

}  // namespace lumaro::testing
