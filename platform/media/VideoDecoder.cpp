#include "platform/media/VideoDecoder.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/media/LibavSupport.h"

namespace platform {

struct VideoDecoder::State {
    libav::Input input;
    libav::Codec codec;
    libav::Frame frame { libav::makeFrame() };
    libav::Frame pending { libav::makeFrame() };  // a frame read ahead by imageAt
    libav::Packet packet { libav::makePacket() };
    libav::Scaler scaler;
    int stream { -1 };
    double timeBase { 0 };
    std::int64_t startTime { 0 };
    bool draining { false };
    bool finished { false };
    bool hasPending { false };
    double pendingTime { 0 };
};

namespace {

void fail(MediaError* error, MediaError::Code code, std::string message) {
    if (error) {
        *error = { code, std::move(message) };
    }
}

}  // namespace

VideoDecoder::VideoDecoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::open(const std::filesystem::path& path, MediaError* error) {
    libav::quietLogs();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        fail(error, MediaError::Code::FileNotFound, "No video file at " + path.string());
        return nullptr;
    }
    auto state = std::make_unique<State>();
    AVFormatContext* raw = nullptr;
    if (int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); rc < 0) {
        fail(error, MediaError::Code::Unreadable,
             path.filename().string() + " is not a readable media file (" + libav::describe(rc) + ")");
        return nullptr;
    }
    state->input.reset(raw);
    if (int rc = avformat_find_stream_info(raw, nullptr); rc < 0) {
        fail(error, MediaError::Code::Unreadable,
             path.filename().string() + " has no readable streams (" + libav::describe(rc) + ")");
        return nullptr;
    }
    const AVCodec* decoder = nullptr;
    state->stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (state->stream < 0 || !decoder ||
        (raw->streams[state->stream]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        fail(error, MediaError::Code::NoVideoTrack, path.filename().string() + " has no video track");
        return nullptr;
    }
    AVStream* stream = raw->streams[state->stream];
    state->codec.reset(avcodec_alloc_context3(decoder));
    if (!state->codec || avcodec_parameters_to_context(state->codec.get(), stream->codecpar) < 0 ||
        avcodec_open2(state->codec.get(), decoder, nullptr) < 0 || state->codec->width <= 0 ||
        state->codec->height <= 0) {
        fail(error, MediaError::Code::DecodeFailed,
             path.filename().string() + ": the video cannot be decoded");
        return nullptr;
    }
    state->timeBase = av_q2d(stream->time_base);
    state->startTime = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;

    VideoInfo info;
    info.width = state->codec->width;
    info.height = state->codec->height;
    if (raw->duration > 0) {
        info.duration = static_cast<double>(raw->duration) / AV_TIME_BASE;
    } else if (stream->duration > 0) {
        info.duration = static_cast<double>(stream->duration) * state->timeBase;
    }
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) {
        info.frameRate = av_q2d(stream->avg_frame_rate);
    }
    info.hasAudio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    auto decoderObject = std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(state)));
    decoderObject->m_info = info;
    return decoderObject;
}

const AVFrame* VideoDecoder::nextFrame(double* time, MediaError* error) {
    State& s = *m_state;
    if (s.hasPending) {
        s.hasPending = false;
        std::swap(s.frame, s.pending);
        if (time) {
            *time = s.pendingTime;
        }
        return s.frame.get();
    }
    while (!s.finished) {
        int rc = avcodec_receive_frame(s.codec.get(), s.frame.get());
        if (rc == 0) {
            std::int64_t pts = s.frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) {
                pts = s.frame->pts == AV_NOPTS_VALUE ? s.startTime : s.frame->pts;
            }
            if (time) {
                *time = static_cast<double>(pts - s.startTime) * s.timeBase;
            }
            return s.frame.get();
        }
        if (rc == AVERROR_EOF) {
            s.finished = true;
            break;
        }
        if (rc != AVERROR(EAGAIN)) {
            fail(error, MediaError::Code::DecodeFailed,
                 "The video cannot be decoded (" + libav::describe(rc) + ")");
            s.finished = true;
            break;
        }
        if (s.draining) {
            s.finished = true;
            break;
        }
        // The decoder wants more input: the next packet of the video stream, or the end.
        for (;;) {
            rc = av_read_frame(s.input.get(), s.packet.get());
            if (rc < 0) {
                s.draining = true;
                avcodec_send_packet(s.codec.get(), nullptr);
                break;
            }
            if (s.packet->stream_index != s.stream) {
                av_packet_unref(s.packet.get());
                continue;
            }
            rc = avcodec_send_packet(s.codec.get(), s.packet.get());
            av_packet_unref(s.packet.get());
            // A damaged packet is skipped: the decoder recovers at the next key frame.
            break;
        }
    }
    return nullptr;
}

const AVFrame* VideoDecoder::lastFrame() const {
    return m_state->frame->data[0] ? m_state->frame.get() : nullptr;
}

bool VideoDecoder::seek(double seconds) {
    State& s = *m_state;
    auto target = static_cast<std::int64_t>(seconds / s.timeBase) + s.startTime;
    if (av_seek_frame(s.input.get(), s.stream, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(s.input.get(), s.stream, s.startTime, AVSEEK_FLAG_BACKWARD) < 0) {
        return false;
    }
    avcodec_flush_buffers(s.codec.get());
    s.draining = false;
    s.finished = false;
    s.hasPending = false;
    return true;
}

std::shared_ptr<Image> VideoDecoder::imageAt(double seconds, double* actualTime, MediaError* error) {
    State& s = *m_state;
    if (!seek(seconds)) {
        fail(error, MediaError::Code::DecodeFailed, "The video cannot be read at that time");
        return nullptr;
    }
    libav::Frame kept = libav::makeFrame();
    bool haveKept = false;
    double keptTime = 0;
    double time = 0;
    MediaError decodeError;
    decodeError.code = MediaError::Code::FileNotFound;  // marks "no error" until the decoder reports one
    while (const AVFrame* frame = nextFrame(&time, &decodeError)) {
        // A small tolerance so that a time that names a frame exactly finds it despite rounding.
        if (haveKept && time > seconds + 1e-6) {
            // Read one too far: hand it back to the next nextFrame() call.
            av_frame_unref(s.pending.get());
            av_frame_ref(s.pending.get(), frame);
            s.pendingTime = time;
            s.hasPending = true;
            break;
        }
        av_frame_unref(kept.get());
        av_frame_ref(kept.get(), frame);
        keptTime = time;
        haveKept = true;
        // A frame that starts at the time asked for (or the first frame, when it starts after it) is
        // the one shown: later frames start later, so there is no need to read on.
        if (time >= seconds - 1e-6) {
            break;
        }
    }
    if (!haveKept) {
        if (decodeError.code != MediaError::Code::FileNotFound) {
            fail(error, decodeError.code, decodeError.message);
        } else {
            fail(error, MediaError::Code::DecodeFailed, "The video has no picture that can be decoded");
        }
        return nullptr;
    }
    if (actualTime) {
        *actualTime = keptTime;
    }
    auto image = imageFromFrame(*kept);
    if (!image) {
        fail(error, MediaError::Code::DecodeFailed, "The picture cannot be converted");
    }
    return image;
}

std::shared_ptr<Image> VideoDecoder::imageFromFrame(const AVFrame& frame) {
    State& s = *m_state;
    int width = frame.width;
    int height = frame.height;
    s.scaler.reset(sws_getCachedContext(s.scaler.release(), width, height,
                                        static_cast<AVPixelFormat>(frame.format), width, height,
                                        AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    if (!s.scaler) {
        return nullptr;
    }
    // Cairo's ARGB32 is blue first on little-endian machines: libav's BGRA, opaque. The scaler's vector
    // code converts whole blocks of pixels and may write past the last pixel of the last row when the
    // width is not a multiple of its block, so it writes into a buffer with a spare row (an exact-size
    // surface would have its heap neighbour overwritten). The surface made on that buffer owns it, and the
    // image takes the surface over without copying the pixels.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0) {
        return nullptr;
    }
    std::unique_ptr<std::uint8_t, void (*)(void*)> pixels(
        static_cast<std::uint8_t*>(
            std::malloc(static_cast<std::size_t>(stride) * (static_cast<std::size_t>(height) + 1))),
        std::free);
    if (!pixels) {
        return nullptr;
    }
    std::uint8_t* planes[4] = { pixels.get(), nullptr, nullptr, nullptr };
    int strides[4] = { stride, 0, 0, 0 };
    sws_scale(s.scaler.get(), frame.data, frame.linesize, 0, height, planes, strides);
    static cairo_user_data_key_t pixelsKey;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels.get(), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &pixelsKey, pixels.get(), std::free) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    static_cast<void>(pixels.release());
    return Image::adoptingSurface(surface, 1);
}

}  // namespace platform
