/*
 * Records the screen into fragmented MP4 segments from the main thread, then joins and saves them
 * on a serial queue. A JSON state file beside the segments holds the start date, the video size
 * and the segment names; it is rewritten before each segment's encoder opens, so a recording that
 * suspendForExit left behind can be continued by resumeAfterLaunch with a new segment. Pictures
 * come from a host compositor through hostComposed, at most one per frame interval, or from the
 * recorder's own compositor, polled by tick; tick also repeats the last picture as a key frame
 * when none came for kKeyFrameInterval. A generation counter ties each encoder failure to its
 * segment.
 */
#include "platform/media/ScreenRecorder.h"

#include <cmath>
#include <system_error>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UUID.h"
#include "platform/host/ScreenCompositor.h"
#include "platform/media/RecordingSaver.h"
#include "platform/media/VideoEncoder.h"
#include "platform/media/VideoJoiner.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {

constexpr const char* kStateFileName = "Recording.json";

std::filesystem::path defaultFolder() {
    return AppContainer::dataHome() / "Lumaro" / "ScreenRecorder";
}

// Rounds to whole pixels, clears the low bit and keeps at least 2: 585 becomes 584, 0.4 becomes 0
// and then 2.
int evenPixels(Float pixels) {
    return std::max(2, static_cast<int>(std::lround(pixels)) & ~1);
}

// The whole pixels a box of the picture touches.
PixelBox pixelBox(const Rect& drawn) {
    const auto left = static_cast<int>(std::floor(drawn.minX()));
    const auto top = static_cast<int>(std::floor(drawn.minY()));
    // Near edges floor and far edges ceil: x from 1.5 to 3.2 gives left 1, width 3.
    return { left, top, static_cast<int>(std::ceil(drawn.maxX())) - left,
             static_cast<int>(std::ceil(drawn.maxY())) - top };
}

}  // namespace

// The encoder's failure callback reaches the recorder through shared(), so only this instance gets
// failures.
ScreenRecorder& ScreenRecorder::shared() {
    static ScreenRecorder recorder;
    return recorder;
}

ScreenRecorder::ScreenRecorder() : m_queue(DispatchQueue::createSerial("platform.screen-recorder")) {}

ScreenRecorder::~ScreenRecorder() {
    if (m_encoder) {
        m_encoder->finish();
    }
}

// An empty m_folder means the default folder.
std::filesystem::path ScreenRecorder::folder() const {
    return m_folder.empty() ? defaultFolder() : m_folder;
}

void ScreenRecorder::setFolder(std::filesystem::path folder) {
    m_folder = std::move(folder);
}

void ScreenRecorder::setSaver(Saver saver) {
    m_saver = std::move(saver);
}

std::filesystem::path ScreenRecorder::stateFile() const {
    return folder() / kStateFileName;
}

std::vector<std::filesystem::path> ScreenRecorder::segments() const {
    std::vector<std::filesystem::path> files;
    for (const auto& name : m_state.segments) {
        files.push_back(folder() / name);
    }
    return files;
}

// ---- The state kept by the device

std::optional<ScreenRecorder::State> ScreenRecorder::readState() const {
    // No state file means no recording to continue, and passes without a log line.
    auto bytes = FileManager::defaultManager().contents(stateFile());
    if (!bytes) {
        return std::nullopt;
    }
    auto json = Json::read(bytes.value());
    if (!json || !json.value().is_object()) {
        log::linef("The screen recorder's state %s cannot be read; the recording is dropped.",
                   stateFile().c_str());
        return std::nullopt;
    }
    const auto& value = json.value();
    State state;
    try {
        // A missing key or a value of the wrong type throws and is caught below, so a partial
        // state is never returned.
        state.started.secondsSince1970 = value.at("started").get<double>();
        state.width = value.at("width").get<int>();
        state.height = value.at("height").get<int>();
        for (const auto& name : value.at("segments")) {
            auto text = name.get<std::string>();
            // Only plain names of this folder.
            if (!text.empty() && text.find('/') == std::string::npos && text.front() != '.') {
                state.segments.push_back(text);
            }
        }
    } catch (const nlohmann::json::exception&) {
        log::linef("The screen recorder's state %s cannot be read; the recording is dropped.",
                   stateFile().c_str());
        return std::nullopt;
    }
    if (state.width <= 0 || state.height <= 0) {
        return std::nullopt;
    }
    return state;
}

std::optional<std::string> ScreenRecorder::writeState(const State& state) const {
    Json::Value value = { { "started", state.started.secondsSince1970 },
                          { "width", state.width },
                          { "height", state.height },
                          { "segments", state.segments } };
    auto data = Json::prettyData(value);
    if (!data) {
        return data.error().message;
    }
    // Mode 0600: readable and writable by the owner only.
    auto written = FileManager::defaultManager().createFile(stateFile(), data.value(), 0600);
    if (!written) {
        return written.error().message;
    }
    return std::nullopt;
}

// It uses no member, so queued work can call it after m_state is reset; removal errors are
// ignored, so files already gone do no harm.
void ScreenRecorder::discard(const std::filesystem::path& folder, const State& state) {
    std::error_code ignored;
    for (const auto& name : state.segments) {
        std::filesystem::remove(folder / name, ignored);
    }
    std::filesystem::remove(folder / kStateFileName, ignored);
}

// ---- Starting and stopping

std::optional<std::string> ScreenRecorder::start() {
    assertMainThread();
    // Starting while recording returns no message and changes nothing.
    if (isRecording()) {
        return std::nullopt;
    }
    Rect pixels = Screen::main().nativeBounds();
    State state;
    state.started = Date::now();
    Float divisor = m_halfSize ? 2 : 1;
    state.width = evenPixels(pixels.width() / divisor);
    state.height = evenPixels(pixels.height() / divisor);
    if (auto failure = beginSegment(state)) {
        log::linef("The screen recording could not start: %s", failure->c_str());
        return failure;
    }
    Screen::main().setCaptured(true);
    return std::nullopt;
}

// A new segment is appended to the earlier ones; if it cannot begin, every earlier segment and the
// state file are removed.
void ScreenRecorder::resumeAfterLaunch() {
    assertMainThread();
    if (isRecording()) {
        return;
    }
    auto state = readState();
    if (!state) {
        return;
    }
    if (auto failure = beginSegment(*state)) {
        log::linef("The screen recording could not go on: %s", failure->c_str());
        discard(folder(), *state);
        return;
    }
    Screen::main().setCaptured(true);
}

std::optional<std::string> ScreenRecorder::beginSegment(State state) {
    std::error_code error;
    std::filesystem::create_directories(folder(), error);
    if (error) {
        return folder().string() + " cannot be made: " + error.message();
    }
    // The name enters the state file before the encoder makes the file, so a run cut short still
    // lists it.
    std::string name = "segment-" + uuidString() + ".mp4";
    state.segments.push_back(name);
    if (auto failure = writeState(state)) {
        state.segments.pop_back();
        return "the recorder's state cannot be written: " + *failure;
    }

    Rect source = Screen::main().nativeBounds();
    VideoEncoder::Settings settings;
    settings.sourceWidth = static_cast<int>(std::lround(source.width()));
    settings.sourceHeight = static_cast<int>(std::lround(source.height()));
    settings.width = state.width;
    settings.height = state.height;
    settings.fragmented = true;
    std::string openError;
    // The callback carries this segment's generation, so encoderFailed ignores a failure that
    // arrives after the segment ended; it posts to the main run loop, where the recorder's other
    // methods run.
    std::uint64_t generation = ++m_generation;
    auto encoder =
        VideoEncoder::open(folder() / name, settings, openError, [generation](const std::string& message) {
            RunLoop::main().post([generation, message] { shared().encoderFailed(generation, message); });
        });
    if (!encoder) {
        // This removes every segment in state, the earlier ones as well, and the state file.
        discard(folder(), state);
        return openError;
    }
    m_encoder = std::move(encoder);
    m_state = std::move(state);
    m_segmentStart = RunLoop::main().now();
    m_lastKey = m_segmentStart;

    // The first picture: the host's, when it has one, else the recorder's own.
    m_lastHanded = m_segmentStart;
    if (m_hostCompositor == nullptr) {
        m_ownCompositor = std::make_unique<ScreenCompositor>();
        m_ownCompositor->compose();
        submit(*m_ownCompositor, std::nullopt, m_segmentStart);
    } else if (m_hostCompositor->pixels() != nullptr) {
        submit(*m_hostCompositor, std::nullopt, m_segmentStart);
    }
    scheduleTick();
    return std::nullopt;
}

// Cancels what was scheduled for the segment and returns the encoder, leaving m_encoder empty;
// finishing it is the caller's part.
std::unique_ptr<VideoEncoder> ScreenRecorder::endSegment() {
    forgetWaiting();
    if (m_tick != 0) {
        RunLoop::main().cancel(m_tick);
        m_tick = 0;
    }
    m_ownCompositor.reset();
    ++m_generation;  // a failure reported later belongs to no segment
    return std::move(m_encoder);
}

void ScreenRecorder::stop(StopCompletion completion) {
    assertMainThread();
    if (!isRecording()) {
        // With nothing recording, the completion gets its message at once, not through the run
        // loop.
        if (completion) {
            completion(std::string("no recording is under way"));
        }
        return;
    }
    // The newest picture, then the last picture again, so that the video lasts until now.
    submitWaiting();
    m_encoder->repeatLast(segmentTime(), RunLoop::main().isVirtualTime());
    auto encoder = endSegment();
    // The queued work uses this copy and the folder as it is now, so m_state can be reset at once.
    State state = m_state;
    m_state = {};
    Screen::main().setCaptured(false);

    std::filesystem::path dir = folder();
    Saver saver = m_saver ? m_saver : Saver(saveRecording);
    // The count rises before the work is queued and falls before its completion is posted.
    m_savesUnderWay->fetch_add(1);
    m_queue->async([encoder = std::shared_ptr<VideoEncoder>(std::move(encoder)), state, dir, saver,
                    completion = std::move(completion), saves = m_savesUnderWay] {
        // Finish, join and save each run only if the step before succeeded; the joined file, the
        // segments and the state file are removed whatever the outcome.
        std::optional<std::string> failure = encoder->finish();
        std::filesystem::path joined = dir / ("Recording-" + uuidString() + ".mp4");
        if (!failure) {
            std::vector<std::filesystem::path> inputs;
            for (const auto& name : state.segments) {
                inputs.push_back(dir / name);
            }
            failure = VideoJoiner::join(inputs, joined);
        }
        if (!failure) {
            failure = saver(joined, state.started);
        }
        std::error_code ignored;
        std::filesystem::remove(joined, ignored);
        discard(dir, state);
        if (failure) {
            log::linef("The screen recording was not saved: %s", failure->c_str());
        }
        saves->fetch_sub(1);
        // The completion runs on the main run loop, with the first failure or with nothing.
        RunLoop::main().post([completion, failure] {
            if (completion) {
                completion(failure);
            }
        });
    });
}

// A stale generation is ignored; a current failure ends the segment, and the queue finishes the
// encoder and removes the whole recording, with no completion.
void ScreenRecorder::encoderFailed(std::uint64_t generation, const std::string& message) {
    if (generation != m_generation || !isRecording()) {
        return;
    }
    log::linef("The screen recording ended: %s", message.c_str());
    auto encoder = endSegment();
    State state = m_state;
    m_state = {};
    Screen::main().setCaptured(false);
    m_queue->async([encoder = std::shared_ptr<VideoEncoder>(std::move(encoder)), state, dir = folder()] {
        encoder->finish();
        discard(dir, state);
    });
}

// Finishes the segment on this thread but keeps its files and the state file for
// resumeAfterLaunch, then waits for queued saves and removals.
void ScreenRecorder::suspendForExit() {
    assertMainThread();
    if (isRecording()) {
        submitWaiting();
        m_encoder->repeatLast(segmentTime(), RunLoop::main().isVirtualTime());
        auto encoder = endSegment();
        if (auto failure = encoder->finish()) {
            log::linef("The screen recording's last part could not be finished: %s", failure->c_str());
        }
        m_state = {};
    }
    waitUntilIdle();
}

void ScreenRecorder::waitUntilIdle() {
    // The queue is serial, so this returns only after every task queued before it.
    m_queue->sync([] {});
}

// ---- Frames

double ScreenRecorder::segmentTime() const {
    return RunLoop::main().now() - m_segmentStart;
}

void ScreenRecorder::attachHostCompositor(const ScreenCompositor* compositor) {
    assertMainThread();
    if (compositor != m_hostCompositor) {
        forgetWaiting();  // its picture belongs to the compositor that goes
    }
    m_hostCompositor = compositor;
}

// If the interval were 1/30 s, a compose 0.01 s after the last hand-off joins the waiting box, and
// one turn is posted for 0.033 s after it; later composes in between widen the box.
void ScreenRecorder::hostComposed() {
    if (!isRecording() || m_hostCompositor == nullptr) {
        return;
    }
    const PixelBox changed = pixelBox(m_hostCompositor->changedPixels());
    const double now = RunLoop::main().now();
    const double interval = 1.0 / kFramesPerSecond;
    if (m_waitingTurn == 0 && now - m_lastHanded >= interval) {
        m_lastHanded = now;
        submit(*m_hostCompositor, changed, now);
        return;
    }
    // Too soon after the last: this picture waits for its turn (a newer one takes its place).
    m_waitingBox = m_waitingBox.unionWith(changed);
    // The newest compose's time, so the picture handed later is stamped with when it was drawn.
    m_waitingTime = now;
    if (m_waitingTurn == 0) {
        m_waitingTurn = RunLoop::main().postAt(m_lastHanded + interval, [this] {
            m_waitingTurn = 0;
            submitWaiting();
        });
    }
}

void ScreenRecorder::submitWaiting() {
    if (m_waitingBox.isEmpty() || !isRecording() || m_hostCompositor == nullptr) {
        forgetWaiting();
        return;
    }
    // The compositor still holds the newest picture: every compose since is in the box.
    const PixelBox box = m_waitingBox;
    const double time = m_waitingTime;
    forgetWaiting();
    // The next interval counts from this hand-off, not from the picture's time.
    m_lastHanded = RunLoop::main().now();
    submit(*m_hostCompositor, box, time);
}

// Only where the picture changed is kept, never the picture itself.
void ScreenRecorder::forgetWaiting() {
    if (m_waitingTurn != 0) {
        RunLoop::main().cancel(m_waitingTurn);
        m_waitingTurn = 0;
    }
    m_waitingBox = {};
}

void ScreenRecorder::submit(const ScreenCompositor& compositor,
                            std::optional<PixelBox> changed,
                            double time) {
    if (compositor.pixels() == nullptr || compositor.pixelWidth() != m_encoder->sourceWidth() ||
        compositor.pixelHeight() != m_encoder->sourceHeight()) {
        return;  // no picture yet, or one of another screen
    }
    // A picture without a box is a whole picture and always a key frame; otherwise one comes once
    // kKeyFrameInterval has passed since the last.
    const bool key = !changed || time - m_lastKey >= kKeyFrameInterval;
    if (key) {
        m_lastKey = time;
    }
    const PixelBox box =
        changed.value_or(PixelBox { 0, 0, compositor.pixelWidth(), compositor.pixelHeight() });
    // Times are relative to the segment start, so the first picture, stamped m_segmentStart, is at
    // 0.
    m_encoder->submit(compositor.pixels(), compositor.stride(), box, time - m_segmentStart, key,
                      RunLoop::main().isVirtualTime());
}

void ScreenRecorder::scheduleTick() {
    // With its own compositor the recorder polls at the frame rate; with the host's, pictures
    // arrive through hostComposed and the tick only keeps key frames coming.
    double interval = m_ownCompositor ? 1.0 / kFramesPerSecond : kKeyFrameInterval;
    m_tick = RunLoop::main().postDelayed(interval, [this] {
        m_tick = 0;
        tick();
    });
}

void ScreenRecorder::tick() {
    if (!isRecording()) {
        return;
    }
    submitWaiting();  // before a repeated picture, which comes later
    if (m_ownCompositor && m_ownCompositor->needsCompose() && m_ownCompositor->compose()) {
        submit(*m_ownCompositor, pixelBox(m_ownCompositor->changedPixels()), RunLoop::main().now());
    }
    double now = RunLoop::main().now();
    // m_lastKey also moves with each key frame submitted, so a repeat comes only after
    // kKeyFrameInterval without one.
    if (now - m_lastKey >= kKeyFrameInterval) {
        // Nothing changed for a while: the same picture again, as a key frame.
        m_lastKey = now;
        m_encoder->repeatLast(now - m_segmentStart, RunLoop::main().isVirtualTime());
    }
    scheduleTick();
}

}  // namespace platform
