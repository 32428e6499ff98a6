/*
 * Writes synthetic test videos with libav and reads back their basic properties. Writer owns every
 * libav object of one write, so each early return in write() frees them. write() opens the output,
 * sets up a libx264 video encoder and, when asked, an AAC one, writes the header, then encodes and
 * flushes all pictures before encoding and flushing the audio, and finally writes the trailer.
 * Every encoded packet passes through Writer::drain, which moves its timestamps into the stream's
 * time base and hands it to the interleaving muxer.
 */
#include "tests/support/TestVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace lumaro::testing {

namespace {

// Members start null except the frame and packet, allocated here and reused for every picture,
// audio chunk and encoded packet.
struct Writer {
    AVFormatContext* format { nullptr };
    AVCodecContext* video { nullptr };
    AVCodecContext* audio { nullptr };
    AVStream* videoStream { nullptr };
    AVStream* audioStream { nullptr };
    AVFrame* frame { av_frame_alloc() };
    AVPacket* packet { av_packet_alloc() };

    ~Writer() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        // The file's IO context exists only once avio_open succeeded, and is closed before the
        // format context is freed.
        if (format) {
            if (format->pb) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    // Takes every packet the encoder has ready, until receive_packet answers non-zero; calling it
    // after each send and after the null flush leaves nothing behind. Answers false at the first
    // write failure.
    bool drain(AVCodecContext* codec, AVStream* stream) {
        while (avcodec_receive_packet(codec, packet) == 0) {
            if (packet->duration == 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO) {
                packet->duration = 1;  // one tick of 1/frameRate: the last frame keeps its time on screen
            }
            // Packets carry codec ticks (1/frameRate or 1/44100); the muxer may choose another
            // stream time base when the header is written, so each packet is rescaled.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) {
                return false;
            }
        }
        return true;
    }
};

// Maps a 0..1 channel to 0..255, rounding to nearest: 30/255 gives back 30.
int component(double value) {
    return static_cast<int>(std::lround(value * 255));
}

}  // namespace

// Frame 0 is (30, 30, 130)/255 and frame 1 is (97, 161, 159)/255; every channel stays within
// 30..229.
platform::Color TestVideo::frameColor(int frame) {
    // Neighbouring frames differ by much, so a frame off by one shows.
    return platform::Color::rgba(((frame * 67) % 200 + 30) / 255.0, ((frame * 131) % 200 + 30) / 255.0,
                                 ((frame * 29 + 100) % 200 + 30) / 255.0);
}

VideoProbe probeVideo(const std::filesystem::path& file) {
    VideoProbe result;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) {
        return result;
    }
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        result.format = context->iformat->name;
        // The container duration is in AV_TIME_BASE units (microseconds), so 2000000 becomes 2.0
        // seconds.
        result.duration = static_cast<double>(context->duration) / AV_TIME_BASE;
        // When a file has several video or audio streams, the last one of each kind fills the
        // probe.
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVCodecParameters* codec = context->streams[i]->codecpar;
            if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
                result.videoCodec = avcodec_get_name(codec->codec_id);
                result.width = codec->width;
                result.height = codec->height;
            } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
                result.audioCodec = avcodec_get_name(codec->codec_id);
            }
        }
    }
    avformat_close_input(&context);
    return result;
}

// Alpha is not compared, and a difference equal to the tolerance still matches.
bool closeColors(const platform::Color& a, const platform::Color& b, double tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

bool TestVideo::write(const std::filesystem::path& path) const {
    Writer w;
    // The container string picks the muxer by its short name.
    if (avformat_alloc_output_context2(&w.format, nullptr, container.c_str(), path.c_str()) < 0) {
        return false;
    }
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    w.video = avcodec_alloc_context3(h264);
    w.video->width = width;
    w.video->height = height;
    const AVPixelFormat pixelFormat = halfChroma ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV444P;
    w.video->pix_fmt = pixelFormat;
    // One tick per frame, so frame n gets pts n.
    w.video->time_base = { 1, frameRate };
    w.video->framerate = { frameRate, 1 };
    w.video->gop_size = frameRate;  // a key frame each second
    av_opt_set(w.video->priv_data, "preset", "ultrafast", 0);
    // libx264's constant quantiser; 0 encodes without loss.
    av_opt_set_int(w.video->priv_data, "qp", quantiser, 0);
    // Containers that keep codec headers once in the file header need the encoder to place them in
    // extradata rather than in the stream.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) {
        w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(w.video, h264, nullptr) < 0) {
        return false;
    }
    w.videoStream = avformat_new_stream(w.format, nullptr);
    // Parameters are copied after avcodec_open2, once the encoder has filled in its extradata.
    avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
    w.videoStream->time_base = w.video->time_base;

    if (audio) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        w.audio = avcodec_alloc_context3(aac);
        w.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        w.audio->sample_rate = 44100;
        w.audio->bit_rate = 96000;
        // One channel, the default (mono) layout.
        av_channel_layout_default(&w.audio->ch_layout, 1);
        w.audio->time_base = { 1, 44100 };
        if (w.format->oformat->flags & AVFMT_GLOBALHEADER) {
            w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if (avcodec_open2(w.audio, aac, nullptr) < 0) {
            return false;
        }
        w.audioStream = avformat_new_stream(w.format, nullptr);
        avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
        w.audioStream->time_base = w.audio->time_base;
    }
    // The file is opened and the header written only once every stream exists, since the header
    // describes all of them.
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(w.format, nullptr) < 0) {
        return false;
    }

    // Pictures: drawn as RGB, converted to the encoder's YUV.
    SwsContext* scaler =
        sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, pixelFormat,
                       SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    // swscale may read a little past the last row: room for it.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3 + 64);
    // Rounded, so 2 seconds at 10 frames a second gives 20 frames with pts 0 to 19.
    int frames = static_cast<int>(std::lround(seconds * frameRate));
    bool ok = scaler != nullptr;
    for (int n = 0; ok && n < frames; ++n) {
        platform::Color color = frameColor(n);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                // With width 64, columns 0 to 31 take the frame's colour and 32 to 63 stay white.
                bool left = x < width / 2;
                p[0] = static_cast<std::uint8_t>(left ? component(color.red) : 255);
                p[1] = static_cast<std::uint8_t>(left ? component(color.green) : 255);
                p[2] = static_cast<std::uint8_t>(left ? component(color.blue) : 255);
            }
        }
        // Dropping the previous buffers makes av_frame_get_buffer allocate fresh ones, since the
        // encoder may still hold a reference to the last picture.
        av_frame_unref(w.frame);
        w.frame->format = pixelFormat;
        w.frame->width = width;
        w.frame->height = height;
        ok = av_frame_get_buffer(w.frame, 0) >= 0;
        const std::uint8_t* source[1] = { rgb.data() };
        int stride[1] = { width * 3 };
        // Converts all rows from packed RGB into the frame's YUV planes, with the pixel format
        // chosen above.
        sws_scale(scaler, source, stride, 0, height, w.frame->data, w.frame->linesize);
        w.frame->pts = n;
        // Draining after each send keeps packets from piling up inside the encoder.
        ok = ok && avcodec_send_frame(w.video, w.frame) >= 0 && w.drain(w.video, w.videoStream);
    }
    sws_freeContext(scaler);
    // A null frame puts the encoder into flush mode; the drain then collects its delayed frames.
    ok = ok && avcodec_send_frame(w.video, nullptr) >= 0 && w.drain(w.video, w.videoStream);

    if (ok && audio) {
        // Truncated, so 2 seconds gives 88200 samples, sent after all video; the interleaving
        // write orders packets by time.
        int samples = static_cast<int>(seconds * 44100);
        // The encoder fixes its chunk size when opened; only the last chunk is cut short, by min
        // with what remains.
        int frameSize = w.audio->frame_size;
        for (int start = 0; ok && start < samples; start += frameSize) {
            av_frame_unref(w.frame);
            w.frame->format = AV_SAMPLE_FMT_FLTP;
            w.frame->sample_rate = 44100;
            w.frame->nb_samples = std::min(frameSize, samples - start);
            av_channel_layout_default(&w.frame->ch_layout, 1);
            ok = av_frame_get_buffer(w.frame, 0) >= 0;
            auto* out = reinterpret_cast<float*>(w.frame->data[0]);
            for (int i = 0; ok && i < w.frame->nb_samples; ++i) {
                // A 440 Hz sine at amplitude 0.3, with phase taken from the absolute sample index
                // so consecutive chunks join without a jump.
                out[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440 * (start + i) / 44100.0));
            }
            // Counted in samples, matching the 1/44100 time base.
            w.frame->pts = start;
            ok = ok && avcodec_send_frame(w.audio, w.frame) >= 0 && w.drain(w.audio, w.audioStream);
        }
        ok = ok && avcodec_send_frame(w.audio, nullptr) >= 0 && w.drain(w.audio, w.audioStream);
    }
    // The trailer is written only when everything before succeeded.
    ok = ok && av_write_trailer(w.format) >= 0;
    if (!ok) {
        std::fprintf(stderr, "TestVideo: libav could not write %s\n", path.c_str());
    }
    return ok;
}

}  // namespace lumaro::testing
