#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/ScreenPictureConverter.h"

namespace platform {

// Writes pictures of the screen into an H.264 video file, on a thread of its own.
//
// The caller hands over pictures as they are composed (premultiplied 32-bit ARGB in native byte
// order, the compositor's form) with their time in seconds from the start of the file. submit() only
// copies the box of the picture that changed into the encoder's own copy of the screen and wakes the
// encoder thread; scaling, colour conversion, encoding and writing happen there, and the conversion
// too only where the picture changed (the video frame keeps the rest). When pictures come
// faster than the encoder takes them, the newest wins and carries the latest time: the video holds
// fewer frames, never a frame late. A caller whose clock is not real time (a script on the virtual
// clock) asks to wait for the encoder instead (`keepEveryPicture`), so that every picture is kept. A frame
// can be asked to be a key frame (seekable on its own).
//
// Failures of the file (a full disk, a file that cannot be written) end the encoding: the failure
// handler is called once, on the encoder thread, and later pictures are dropped. finish() writes
// what is pending, flushes the encoder and closes the file; it answers the failure, if any.
//
// Thread-safe: submit(), repeatLast() and finish() may be called from one owning thread while the
// encoder thread runs.
class VideoEncoder {
public:
    struct Settings {
        // The pictures handed over, in pixels.
        int sourceWidth { 0 };
        int sourceHeight { 0 };
        // The video's frame size in pixels (made even, as the encoder needs).
        int width { 0 };
        int height { 0 };
        // A fragmented MP4 stays readable up to its last key frame when the process ends before
        // finish(); a plain one is smaller and opens faster.
        bool fragmented { false };
    };
    using FailureHandler = std::function<void(const std::string& message)>;

    // Opens the file and the encoder; none, with `error` saying why, when either cannot be opened.
    static std::unique_ptr<VideoEncoder> open(const std::filesystem::path& file,
                                              const Settings& settings,
                                              std::string& error,
                                              FailureHandler onFailure = {});
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // A picture at `time` seconds: the `changed` box (what changed since the last picture) is copied;
    // the rest is kept from earlier pictures.
    void submit(const std::uint8_t* pixels,
                int stride,
                PixelBox changed,
                double time,
                bool keyFrame,
                bool keepEveryPicture = false);
    // The last picture again, at `time`, as a key frame (nothing before the first picture).
    void repeatLast(double time, bool keepEveryPicture = false);

    // Ends the file; the failure, if any (also one that happened earlier).
    std::optional<std::string> finish();
    bool hasFailed() const;
    int sourceWidth() const { return m_settings.sourceWidth; }
    int sourceHeight() const { return m_settings.sourceHeight; }
    int width() const { return m_settings.width; }
    int height() const { return m_settings.height; }
    // Frames written so far.
    std::uint64_t framesWritten() const;

private:
    struct Codec;
    explicit VideoEncoder(const Settings& settings);

    void run();
    // Brings the frame up to date with the working copy of the picture inside `changed`; a message
    // when the frame cannot be written.
    std::optional<std::string> convert(PixelBox changed);
    // Encodes the frame (or, with `flush`, what the encoder still holds); a message when writing failed.
    std::optional<std::string> encode(bool flush, std::int64_t pts, bool keyFrame);
    // Writes the held packet, lasting `duration` (encoder time base).
    std::optional<std::string> writeHeld(std::int64_t duration);
    void fail(const std::string& message);

    Settings m_settings;
    std::unique_ptr<Codec> m_codec;
    FailureHandler m_onFailure;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_taken;     // the encoder took the pending picture
    std::vector<std::uint8_t> m_screen;  // the newest picture, guarded by m_mutex
    bool m_hasPicture { false };
    // The box of m_screen that changed since the encoder last copied it (guarded by m_mutex).
    PixelBox m_dirty;
    bool m_pending { false };
    double m_pendingTime { 0 };
    bool m_pendingKey { false };
    bool m_stopping { false };
    std::optional<std::string> m_failure;
    std::uint64_t m_framesWritten { 0 };

    std::vector<std::uint8_t> m_working;  // encoder thread only: its copy of m_screen
    std::int64_t m_lastPts { -1 };        // encoder thread only
    std::thread m_thread;
    bool m_finished { false };
};

}  // namespace platform
