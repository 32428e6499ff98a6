#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/PlistValue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/ScreenPictureConverter.h"

namespace platform {

class DispatchQueue;
class ScreenCompositor;
class VideoEncoder;

// The device's screen recorder. It belongs to the device, not to the application: a recording started
// in one launch goes on in the next, until it is stopped.
//
// How: the recorder keeps its state in a folder of the device (Recording.json: when the recording
// started, its frame size and its segments). Each launch that records writes one segment, a fragmented
// MP4 file, so that a launch that ends without stopping leaves a readable segment. A launch that finds
// the state takes the recording up (the main screen reports captured from the start) and writes the
// next segment. Stopping finishes the segment, joins all segments into one video (each following the
// last without the time between launches) and saves it into the photo library as the newest video,
// dated when the recording started; then the segments and the state are removed.
//
// Frames: while recording, every picture the screen composes is handed to a VideoEncoder (H.264 on a
// thread of its own), only when the screen changed, with a key frame at least every kKeyFrameInterval
// seconds; timestamps come from the main run loop's clock, so a recording made on the virtual clock
// lasts as long as the script's waits. In the window the host's compositor hands its pictures over,
// at most kFramesPerSecond a second (the video's rate): a picture composed sooner after the last one
// handed over waits, and goes with its own time when that interval is up unless a newer one came, so
// the main thread copies pictures no more often than the video takes them. Without a host compositor
// (headless), the recorder composes the screen itself kFramesPerSecond times a second.
//
// Failures (a full disk, a file that cannot be written) end the recording: the main screen stops
// reporting captured (with its notification), every segment is removed and nothing is saved; the
// application goes on. Main thread only, except where said.
class ScreenRecorder {
public:
    static constexpr double kKeyFrameInterval = 2.0;
    static constexpr int kFramesPerSecond = 30;

    // Saves the finished video into the library, dated `created`; a message when it could not.
    using Saver =
        std::function<std::optional<std::string>(const std::filesystem::path& video, const Date& created)>;
    // What a stop came to: the error, or none when the video was saved.
    using StopCompletion = std::function<void(const std::optional<std::string>& error)>;

    static ScreenRecorder& shared();

    // The device's folder for the recorder: "<data home>/Lumaro/ScreenRecorder" (AppContainer::dataHome()),
    // unless setFolder() chose another.
    std::filesystem::path folder() const;
    void setFolder(std::filesystem::path folder);
    // How finished videos are saved (the photo library when none is set).
    void setSaver(Saver saver);
    // Records at half the screen's pixel size (both sides) instead of the full size. Takes effect
    // from the next recording; a recording taken up after a relaunch keeps the size it started with.
    void setHalfSize(bool half) { m_halfSize = half; }
    bool isHalfSize() const { return m_halfSize; }

    bool isRecording() const { return m_encoder != nullptr; }

    // Starts a recording; the main screen reports captured. A message when no file could be written
    // (nothing is recorded then, and the screen stays as it was).
    std::optional<std::string> start();
    // Ends the recording: the screen stops reporting captured at once; the video is finished, joined
    // and saved on the recorder's queue, and `completion` then runs on the main thread.
    void stop(StopCompletion completion = {});
    // At launch: takes up a recording that an earlier launch left running.
    void resumeAfterLaunch();
    // At the end of the process: finishes this launch's segment and keeps the recording for the next
    // launch; waits for saving that is still under way.
    void suspendForExit();
    // Waits until the recorder's queue has done its work (finishing, joining, saving).
    void waitUntilIdle();
    // Whether a stopped recording is still being finished and saved. Safe from any thread.
    bool isSaving() const { return m_savesUnderWay->load() > 0; }

    // The host's compositor, which composes the screen in the window (none: the recorder composes).
    void attachHostCompositor(const ScreenCompositor* compositor);
    // The host's compositor drew a new picture.
    void hostComposed();

    // The segments of the recording under way (for tests and diagnostics).
    std::vector<std::filesystem::path> segments() const;

    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

private:
    struct State {
        Date started;
        int width { 0 };
        int height { 0 };
        std::vector<std::string> segments;
    };

    ScreenRecorder();
    ~ScreenRecorder();

    std::filesystem::path stateFile() const;
    std::optional<State> readState() const;
    std::optional<std::string> writeState(const State& state) const;
    // Opens this launch's segment and starts taking frames; a message when it cannot.
    std::optional<std::string> beginSegment(State state);
    void scheduleTick();
    void tick();
    // Hands the compositor's picture to the encoder, as taken at `time` (run-loop clock): all of it, or
    // the box that changed.
    void submit(const ScreenCompositor& compositor, std::optional<PixelBox> changed, double time);
    // Hands over the host's picture that waited for its turn, if any.
    void submitWaiting();
    void forgetWaiting();
    double segmentTime() const;
    // Ends this launch's segment: the encoder, the timers and the own compositor go. Answers the
    // encoder, for its file to be finished.
    std::unique_ptr<VideoEncoder> endSegment();
    // The encoder reported a failure (generation: which segment).
    void encoderFailed(std::uint64_t generation, const std::string& message);
    // Removes the segments, the state and the file named, on the recorder's queue.
    static void discard(const std::filesystem::path& folder, const State& state);

    std::filesystem::path m_folder;
    Saver m_saver;
    bool m_halfSize { false };
    std::shared_ptr<DispatchQueue> m_queue;
    // Stops whose video is not saved yet; shared with the saving tasks.
    std::shared_ptr<std::atomic<int>> m_savesUnderWay { std::make_shared<std::atomic<int>>(0) };

    std::unique_ptr<VideoEncoder> m_encoder;
    State m_state;
    std::uint64_t m_generation { 0 };
    double m_segmentStart { 0 };
    double m_lastKey { 0 };
    RunLoop::TimerId m_tick { 0 };
    // The host's pictures: when one was last handed over; what changed since, and when, while the
    // newest waits for its turn (m_waitingTurn: the call that hands it over).
    double m_lastHanded { 0 };
    PixelBox m_waitingBox;
    double m_waitingTime { 0 };
    RunLoop::TimerId m_waitingTurn { 0 };
    const ScreenCompositor* m_hostCompositor { nullptr };
    std::unique_ptr<ScreenCompositor> m_ownCompositor;
};

}  // namespace platform
