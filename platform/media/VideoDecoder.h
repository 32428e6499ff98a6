#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/media/MediaError.h"

struct AVFrame;

namespace platform {

class Image;

// What a video file holds, as read from its container and its first video stream.
struct VideoInfo {
    int width { 0 };         // pixels
    int height { 0 };        // pixels
    double duration { 0 };   // seconds (the container's, else the video stream's)
    double frameRate { 0 };  // frames per second (the stream's average, 0 when unknown)
    bool hasAudio { false };
};

// Reads the pictures of one video file in order, or from a point in time, with libavformat and
// libavcodec. Times are seconds from the start of the video stream. One decoder belongs to one thread
// at a time. Files that are missing, not media, without pictures, or damaged give an error value;
// decoding stops at the first packet that cannot be read, as at the end of the file.
class VideoDecoder {
public:
    static std::unique_ptr<VideoDecoder> open(const std::filesystem::path& path, MediaError* error = nullptr);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    const VideoInfo& info() const { return m_info; }

    // The next picture in display order and its time; none at the end of the stream (or at damage,
    // then with `error` set when one is given). The frame belongs to the decoder until the next call.
    const AVFrame* nextFrame(double* time, MediaError* error = nullptr);
    // The frame that nextFrame() answered last, while it is still the decoder's; none before.
    const AVFrame* lastFrame() const;
    // Goes back to the key frame at or before `seconds`; the following frames start there.
    bool seek(double seconds);
    // The picture shown at `seconds`: the last frame that starts at or before it (the first frame for
    // an earlier time, the last for a later one). `actualTime` receives its time.
    std::shared_ptr<Image> imageAt(double seconds, double* actualTime, MediaError* error);

    // A frame as an image at its own pixel size (scale 1).
    std::shared_ptr<Image> imageFromFrame(const AVFrame& frame);

private:
    struct State;
    explicit VideoDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
    VideoInfo m_info;
};

}  // namespace platform
