#include "platform/media/VideoEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

// Timestamps in milliseconds: fine enough for any frame rate the screen composes at.
constexpr AVRational kTimeBase { 1, 1000 };
// What the rate control assumes between frames; real frames come only when the screen changes.
constexpr AVRational kNominalFrameRate { 30, 1 };

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] {};
    av_strerror(code, text, sizeof text);
    return text;
}

int even(int pixels) {
    return std::max(2, pixels & ~1);
}

// Copies a box of 32-bit pixels from one picture to another of the same size.
void copyBox(const std::uint8_t* from, int fromStride, std::uint8_t* to, int toStride, const PixelBox& box) {
    if (box.isEmpty()) {
        return;
    }
    const auto offset = static_cast<std::ptrdiff_t>(box.x) * 4;
    const auto bytes = static_cast<std::size_t>(box.width) * 4;
    for (int row = box.y; row < box.y + box.height; ++row) {
        std::memcpy(to + static_cast<std::ptrdiff_t>(row) * toStride + offset,
                    from + static_cast<std::ptrdiff_t>(row) * fromStride + offset, bytes);
    }
}

}  // namespace

struct VideoEncoder::Codec {
    AVFormatContext* format { nullptr };
    AVCodecContext* encoder { nullptr };
    AVStream* stream { nullptr };
    // The picture's own conversion (none for sizes it does not handle: then the scaler's).
    std::optional<ScreenPictureConverter> converter;
    SwsContext* scaler { nullptr };
    AVFrame* frame { nullptr };
    AVPacket* packet { nullptr };
    AVPacket* held { nullptr };  // the newest encoded frame, written when the next one comes
    bool headerWritten { false };

    ~Codec() {
        av_packet_free(&held);
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        avcodec_free_context(&encoder);
        if (format != nullptr) {
            if (format->pb != nullptr) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }
};

VideoEncoder::VideoEncoder(const Settings& settings)
    : m_settings(settings), m_codec(std::make_unique<Codec>()) {
    m_settings.width = even(settings.width);
    m_settings.height = even(settings.height);
}

std::unique_ptr<VideoEncoder> VideoEncoder::open(const std::filesystem::path& file,
                                                 const Settings& settings,
                                                 std::string& error,
                                                 FailureHandler onFailure) {
    if (settings.sourceWidth <= 0 || settings.sourceHeight <= 0 || settings.width <= 0 ||
        settings.height <= 0) {
        error = "the picture has no size";
        return nullptr;
    }
    // The encoder's own chatter stays out of the application's output; failures come back as values.
    av_log_set_level(AV_LOG_ERROR);
    std::unique_ptr<VideoEncoder> encoder(new VideoEncoder(settings));
    encoder->m_onFailure = std::move(onFailure);
    Codec& c = *encoder->m_codec;
    const Settings& s = encoder->m_settings;

    if (int code = avformat_alloc_output_context2(&c.format, nullptr, "mp4", file.c_str()); code < 0) {
        error = "no MP4 writer: " + avError(code);
        return nullptr;
    }
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (h264 == nullptr) {
        h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    }
    if (h264 == nullptr) {
        error = "no H.264 encoder";
        return nullptr;
    }
    c.encoder = avcodec_alloc_context3(h264);
    c.encoder->width = s.width;
    c.encoder->height = s.height;
    c.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    c.encoder->time_base = kTimeBase;
    c.encoder->framerate = kNominalFrameRate;
    c.encoder->max_b_frames = 0;
    // Key frames come when the caller asks for them (a steady interval), not by frame count.
    c.encoder->gop_size = 1 << 20;
    if ((c.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        c.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    // Screen pictures are mostly still or flat: the quickest motion search finds what moves, and this
    // preset keeps the arithmetic coder and the deblocking filter (the smallest files at this speed),
    // so that a full-size phone screen encodes well above 30 frames a second on two cores.
    av_dict_set(&options, "preset", "superfast", 0);
    // Each frame comes out as soon as it is in: frames come only when the screen changes, so a
    // look-ahead would hold them (and the file's progress) back for seconds.
    av_dict_set(&options, "tune", "zerolatency", 0);
    av_dict_set(&options, "forced-idr", "1", 0);
    int code = avcodec_open2(c.encoder, h264, &options);
    av_dict_free(&options);
    if (code < 0) {
        error = "the H.264 encoder could not start: " + avError(code);
        return nullptr;
    }
    c.stream = avformat_new_stream(c.format, nullptr);
    c.stream->time_base = kTimeBase;
    avcodec_parameters_from_context(c.stream->codecpar, c.encoder);

    if (code = avio_open(&c.format->pb, file.c_str(), AVIO_FLAG_WRITE); code < 0) {
        error = file.string() + " cannot be written: " + avError(code);
        return nullptr;
    }
    AVDictionary* muxing = nullptr;
    if (s.fragmented) {
        av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    }
    code = avformat_write_header(c.format, &muxing);
    av_dict_free(&muxing);
    if (code < 0) {
        error = file.string() + " cannot be written: " + avError(code);
        return nullptr;
    }
    c.headerWritten = true;

    if (ScreenPictureConverter::handles(s.sourceWidth, s.sourceHeight, s.width, s.height)) {
        c.converter.emplace(s.sourceWidth, s.sourceHeight, s.width, s.height);
    } else {
        c.scaler = sws_getContext(s.sourceWidth, s.sourceHeight, AV_PIX_FMT_BGRA, s.width, s.height,
                                  AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    }
    c.frame = av_frame_alloc();
    c.packet = av_packet_alloc();
    c.held = av_packet_alloc();
    if ((!c.converter && c.scaler == nullptr) || c.frame == nullptr || c.packet == nullptr ||
        c.held == nullptr) {
        error = "no memory for the encoder";
        return nullptr;
    }
    c.frame->format = AV_PIX_FMT_YUV420P;
    c.frame->width = s.width;
    c.frame->height = s.height;
    if (code = av_frame_get_buffer(c.frame, 0); code < 0) {
        error = "no memory for the encoder: " + avError(code);
        return nullptr;
    }
    const auto bytes = static_cast<std::size_t>(s.sourceWidth) * static_cast<std::size_t>(s.sourceHeight) * 4;
    encoder->m_screen.assign(bytes, 0);
    encoder->m_working.assign(bytes, 0);
    encoder->m_thread = std::thread([raw = encoder.get()] { raw->run(); });
    return encoder;
}

VideoEncoder::~VideoEncoder() {
    finish();
}

void VideoEncoder::submit(const std::uint8_t* pixels,
                          int stride,
                          PixelBox changed,
                          double time,
                          bool keyFrame,
                          bool keepEveryPicture) {
    const int rowBytes = m_settings.sourceWidth * 4;
    const PixelBox whole { 0, 0, m_settings.sourceWidth, m_settings.sourceHeight };
    {
        std::unique_lock lock(m_mutex);
        if (keepEveryPicture) {
            m_taken.wait(lock, [this] { return !m_pending || m_stopping || m_failure; });
        }
        if (m_stopping || m_failure) {
            return;
        }
        // The first picture is copied whole: nothing earlier fills the rest.
        const PixelBox box = m_hasPicture ? changed.clippedTo(whole.width, whole.height) : whole;
        copyBox(pixels, stride, m_screen.data(), rowBytes, box);
        m_hasPicture = true;
        m_dirty = m_dirty.unionWith(box);
        m_pending = true;
        m_pendingTime = time;
        m_pendingKey = m_pendingKey || keyFrame;
    }
    m_wake.notify_one();
}

void VideoEncoder::repeatLast(double time, bool keepEveryPicture) {
    {
        std::unique_lock lock(m_mutex);
        if (keepEveryPicture) {
            m_taken.wait(lock, [this] { return !m_pending || m_stopping || m_failure; });
        }
        if (!m_hasPicture || m_stopping || m_failure) {
            return;
        }
        m_pending = true;
        m_pendingTime = time;
        m_pendingKey = true;
    }
    m_wake.notify_one();
}

bool VideoEncoder::hasFailed() const {
    std::lock_guard lock(m_mutex);
    return m_failure.has_value();
}

std::uint64_t VideoEncoder::framesWritten() const {
    std::lock_guard lock(m_mutex);
    return m_framesWritten;
}

std::optional<std::string> VideoEncoder::finish() {
    if (!m_finished) {
        m_finished = true;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        m_codec.reset();
    }
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void VideoEncoder::fail(const std::string& message) {
    {
        std::lock_guard lock(m_mutex);
        if (m_failure) {
            return;
        }
        m_failure = message;
    }
    m_taken.notify_all();
    if (m_onFailure) {
        m_onFailure(message);
    }
}

void VideoEncoder::run() {
    for (;;) {
        double time = 0;
        bool key = false;
        bool stopping = false;
        PixelBox changed;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_pending || m_stopping; });
            stopping = m_stopping;
            if (m_pending && !m_failure) {
                // A copy, so that the owner may hand over the next picture while this one is encoded.
                // Only the box that changed since the last copy: the owner's next picture waits
                // for this lock no longer than that takes.
                const int rowBytes = m_settings.sourceWidth * 4;
                copyBox(m_screen.data(), rowBytes, m_working.data(), rowBytes, m_dirty);
                changed = m_dirty;
                m_dirty = {};
                time = m_pendingTime;
                key = m_pendingKey;
            }
            bool had = m_pending && !m_failure;
            m_pending = false;
            m_pendingKey = false;
            if (!had) {
                time = -1;
            }
        }
        m_taken.notify_all();
        if (time >= 0) {
            // Strictly rising timestamps: two pictures within one millisecond keep their order.
            std::int64_t pts = std::max<std::int64_t>(std::llround(time * 1000), m_lastPts + 1);
            if (m_lastPts < 0) {
                key = true;
            }
            auto failure = convert(changed);
            if (!failure) {
                failure = encode(false, pts, key);
            }
            if (failure) {
                fail(*failure);
            } else {
                m_lastPts = pts;
                std::lock_guard lock(m_mutex);
                ++m_framesWritten;
            }
        }
        if (stopping) {
            break;
        }
    }
    if (hasFailed()) {
        return;
    }
    if (auto failure = encode(true, 0, false)) {
        fail(*failure);
        return;
    }
    if (m_codec->headerWritten) {
        int code = av_write_trailer(m_codec->format);
        if (code >= 0) {
            code = avio_closep(&m_codec->format->pb);
        }
        if (code < 0) {
            fail("the video could not be finished: " + avError(code));
        }
    }
}

std::optional<std::string> VideoEncoder::convert(PixelBox changed) {
    Codec& c = *m_codec;
    if (changed.isEmpty()) {
        return std::nullopt;
    }
    // Still the frame's own buffer, unless the encoder kept a reference to it (then a copy).
    if (int code = av_frame_make_writable(c.frame); code < 0) {
        return "no memory for a frame: " + avError(code);
    }
    const int stride = m_settings.sourceWidth * 4;
    if (c.converter) {
        c.converter->convert(m_working.data(), stride, changed, c.frame->data, c.frame->linesize);
    } else {
        const std::uint8_t* source[1] = { m_working.data() };
        const int sourceStride[1] = { stride };
        sws_scale(c.scaler, source, sourceStride, 0, m_settings.sourceHeight, c.frame->data,
                  c.frame->linesize);
    }
    return std::nullopt;
}

std::optional<std::string> VideoEncoder::encode(bool flush, std::int64_t pts, bool keyFrame) {
    Codec& c = *m_codec;
    int code = 0;
    if (!flush) {
        c.frame->pts = pts;
        c.frame->pict_type = keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        code = avcodec_send_frame(c.encoder, c.frame);
    } else {
        code = avcodec_send_frame(c.encoder, nullptr);
    }
    if (code < 0) {
        return "the frame could not be encoded: " + avError(code);
    }
    for (;;) {
        code = avcodec_receive_packet(c.encoder, c.packet);
        if (code == AVERROR_EOF) {
            // The last frame shows for one nominal frame interval.
            return writeHeld(av_rescale_q(1, av_inv_q(kNominalFrameRate), c.encoder->time_base));
        }
        if (code == AVERROR(EAGAIN)) {
            return std::nullopt;
        }
        if (code < 0) {
            return "the frame could not be encoded: " + avError(code);
        }
        // A frame lasts until the next one: the held packet is written once its successor is known.
        std::optional<std::string> failure;
        if (c.held->data != nullptr) {
            failure = writeHeld(c.packet->dts - c.held->dts);
        }
        av_packet_move_ref(c.held, c.packet);
        if (failure) {
            return failure;
        }
    }
}

std::optional<std::string> VideoEncoder::writeHeld(std::int64_t duration) {
    Codec& c = *m_codec;
    if (c.held->data == nullptr) {
        return std::nullopt;
    }
    c.held->duration = std::max<std::int64_t>(duration, 1);
    av_packet_rescale_ts(c.held, c.encoder->time_base, c.stream->time_base);
    c.held->stream_index = c.stream->index;
    int code = av_interleaved_write_frame(c.format, c.held);
    av_packet_unref(c.held);
    if (code >= 0 && c.format->pb != nullptr && c.format->pb->error < 0) {
        code = c.format->pb->error;
    }
    if (code < 0) {
        return "the video could not be written: " + avError(code);
    }
    return std::nullopt;
}

}  // namespace platform
