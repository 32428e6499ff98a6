/*
 * Joins the video streams of several files into one MP4 by copying their packets unchanged. The
 * first readable input sets the output's codec parameters and time base; each later input is only
 * read from. Every input's timestamps are shifted so that it starts where the previous one ended
 * plus a gap. One packet is always held back, so that its duration can be set from the next
 * packet's decode time. When joinInto fails, join() removes the output file.
 */
#include "platform/media/VideoJoiner.h"

#include <algorithm>
#include <memory>
#include <system_error>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace platform {

namespace {

// Turns a libav error code into text for the returned messages.
std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Input owns an opened input context; avformat_close_input frees it and clears the pointer.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct OutputCloser {
    // The file is closed only when it was opened: the output context can be freed on a failure
    // before avio_open.
    void operator()(AVFormatContext* context) const {
        if (context->pb != nullptr) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// The input opened, with the index of its video stream; none when it cannot be read.
Input openVideo(const std::filesystem::path& file, int& videoStream) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) {
        return nullptr;
    }
    Input input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        return nullptr;
    }
    // A negative index means the file has no video stream; returning null then closes the input
    // through Input.
    videoStream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream < 0) {
        return nullptr;
    }
    return input;
}

// kGapSeconds as a fraction, rescaled to `timeBase` with rounding to nearest: 1/30 s in a 1/1000
// base gives 33 ticks. It is at least 1, so a coarse time base still moves the next file forward.
std::int64_t gap(AVRational timeBase) {
    return std::max<std::int64_t>(1, av_rescale_q(1, av_d2q(VideoJoiner::kGapSeconds, 1000), timeBase));
}

std::optional<std::string> writeHeld(AVFormatContext* out, AVPacket* held, std::int64_t duration) {
    // Duration is at least 1 tick. The packet is released whether or not the write worked.
    // pb->error is checked as well, because a buffered write can succeed while the file has
    // already failed.
    held->duration = std::max<std::int64_t>(duration, 1);
    int code = av_interleaved_write_frame(out, held);
    av_packet_unref(held);
    if (code >= 0 && out->pb->error < 0) {
        code = out->pb->error;
    }
    if (code < 0) {
        return "the joined video could not be written: " + avError(code);
    }
    return std::nullopt;
}

std::optional<std::string> joinInto(const std::vector<std::filesystem::path>& inputs,
                                    const std::filesystem::path& output) {
    // The output is made lazily from the first readable input, so its stream copies that input's
    // codec parameters.
    Output out;
    AVStream* outStream = nullptr;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVPacket, PacketFree> held(av_packet_alloc());
    std::int64_t offset = 0;  // in the output stream's time base
    bool any = false;
    for (const auto& file : inputs) {
        int index = -1;
        Input in = openVideo(file, index);
        if (!in) {
            continue;
        }
        AVStream* inStream = in->streams[index];
        if (!out) {
            AVFormatContext* raw = nullptr;
            if (int code = avformat_alloc_output_context2(&raw, nullptr, "mp4", output.c_str()); code < 0) {
                return "no MP4 writer: " + avError(code);
            }
            out.reset(raw);
            outStream = avformat_new_stream(out.get(), nullptr);
            avcodec_parameters_copy(outStream->codecpar, inStream->codecpar);
            // A zero tag lets the MP4 writer choose its own tag, not the input container's.
            outStream->codecpar->codec_tag = 0;
            outStream->time_base = inStream->time_base;
            if (int code = avio_open(&out->pb, output.c_str(), AVIO_FLAG_WRITE); code < 0) {
                return output.string() + " cannot be written: " + avError(code);
            }
            if (int code = avformat_write_header(out.get(), nullptr); code < 0) {
                return output.string() + " cannot be written: " + avError(code);
            }
        }
        // `end` holds the largest shifted pts of this file; it starts at `offset`, so a file with
        // no video packets still adds one gap.
        std::int64_t end = offset;
        std::int64_t first = AV_NOPTS_VALUE;
        while (av_read_frame(in.get(), packet.get()) >= 0) {
            if (packet->stream_index != index) {
                av_packet_unref(packet.get());
                continue;
            }
            // `first` is the first packet's dts, else its pts, else 0, all in the output time
            // base. Subtracting it puts this file at `offset`: with offset 1000 and first 512, pts
            // 512 becomes 1000.
            av_packet_rescale_ts(packet.get(), inStream->time_base, outStream->time_base);
            if (first == AV_NOPTS_VALUE) {
                first = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
                if (first == AV_NOPTS_VALUE) {
                    first = 0;
                }
            }
            // Each file starts where the previous one ended.
            if (packet->pts != AV_NOPTS_VALUE) {
                packet->pts += offset - first;
                end = std::max(end, packet->pts);
            }
            if (packet->dts != AV_NOPTS_VALUE) {
                packet->dts += offset - first;
            }
            packet->stream_index = outStream->index;
            packet->pos = -1;
            // A frame lasts until the next one (the next file's first included), so that the file's
            // length takes in its last frame.
            if (held->data != nullptr) {
                // Across files, this difference takes in the gap, so the previous file's last
                // frame lasts until the next file begins.
                if (auto failure = writeHeld(out.get(), held.get(), packet->dts - held->dts)) {
                    return failure;
                }
            }
            av_packet_move_ref(held.get(), packet.get());
            any = true;
        }
        offset = end + gap(outStream->time_base);
    }
    // `any` stays false only when no video packet was read at all, and then `out` may still be
    // null.
    if (!any) {
        return std::string("no readable video to join");
    }
    // The very last frame lasts one gap.
    if (auto failure = writeHeld(out.get(), held.get(), gap(outStream->time_base))) {
        return failure;
    }
    int code = av_write_trailer(out.get());
    if (code >= 0) {
        code = avio_closep(&out->pb);
    }
    if (code < 0) {
        return "the joined video could not be finished: " + avError(code);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> VideoJoiner::join(const std::vector<std::filesystem::path>& inputs,
                                             const std::filesystem::path& output) {
    auto failure = joinInto(inputs, output);
    if (failure) {
        // Removal errors are ignored: the output may never have been created.
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
    }
    return failure;
}

}  // namespace platform
