#pragma once

// Reading a video file back in tests: every frame with its time, as 32-bit BGRA pixels at the video's
// size, through libavformat and libavcodec.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace media_test {

struct DecodedFrame {
    double seconds { 0 };
    std::vector<std::uint8_t> bgra;
};

struct DecodedVideo {
    std::string codec;
    int width { 0 };
    int height { 0 };
    std::vector<DecodedFrame> frames;

    // The frame's pixel as red, green and blue from 0 to 255.
    std::array<int, 3> rgb(std::size_t frame, int x, int y) const {
        const std::uint8_t* p = frames[frame].bgra.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        return { p[2], p[1], p[0] };
    }
};

// The whole video; empty (no codec) when the file cannot be read.
inline DecodedVideo decodeVideo(const std::filesystem::path& file) {
    DecodedVideo video;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) {
        return video;
    }
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return video;
    }
    AVStream* stream = format->streams[index];
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    video.codec = codec->name;
    video.width = decoder->width;
    video.height = decoder->height;
    SwsContext* scaler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            scaler = sws_getCachedContext(
                scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), video.width,
                video.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            DecodedFrame out;
            out.seconds = static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base);
            // swscale may write a little past the last row: room for it.
            out.bgra.resize(static_cast<std::size_t>(video.width) * video.height * 4 + 64);
            std::uint8_t* planes[1] = { out.bgra.data() };
            int strides[1] = { video.width * 4 };
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            video.frames.push_back(std::move(out));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return video;
}

}  // namespace media_test
