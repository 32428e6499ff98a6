// The media libraries' functions that the platform calls, each loading its library on first use.
//
// The platform does not link the media libraries: they and the hundred codec libraries they pull in
// would cost every launch most of its loading time and memory, for facilities (video frames, the player,
// exports, the screen recorder's encoder) that a launch does not use. Each function below has the name
// and the signature of the library's own (the compiler checks them against the library's headers) and
// forwards to the library's function, found once. They are hidden: they bind the platform's own calls
// inside the platform library and never take the place of the real ones for anyone else, so a program
// that links the media libraries itself keeps calling them directly (and the platform then finds the
// copies already loaded).
//
// A media source that calls a function missing here fails to link the platform library (the normal
// build forbids undefined symbols in it).

// The C library's headers that the media headers include, declared first with their usual visibility.
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/DelayedLibrary.h"

#pragma GCC visibility push(hidden)
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// The enumerators' order is the index into the array in `loaded`, so a library added here must
// take the same place there.
enum class Library { avutil, avcodec, avformat, swscale, swresample };

// Each library by the exact name (with its major version) that the build's headers describe.
platform::DelayedLibrary& loaded(Library library) {
    // A function-local static: the array is built on the first call to `loaded`, and the language
    // makes that construction happen once even when threads call in together. `AV_STRINGIFY` turns
    // each header's major version into text joined to the file name, giving names such as
    // `libavcodec.so.N`, so the library found is the one whose headers checked the signatures
    // below.
    static platform::DelayedLibrary libraries[] = {
        platform::DelayedLibrary("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)),
        platform::DelayedLibrary("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)),
        platform::DelayedLibrary("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)),
        platform::DelayedLibrary("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)),
        platform::DelayedLibrary("libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)),
    };
    // The enum's value is the index; each `Library` enumerator has its entry in the array.
    return libraries[static_cast<int>(library)];
}

}  // namespace

// An entry point of one of the libraries above.
#define LUMARO_LIBAV_FUNCTION(library, ...) LUMARO_DELAYED_FUNCTION(loaded(Library::library), __VA_ARGS__)

// One entry a function, as in a table.
// clang-format off
// libavutil
LUMARO_LIBAV_FUNCTION(avutil, AVAudioFifo*, av_audio_fifo_alloc,
                      (enum AVSampleFormat sample_fmt, int channels, int nb_samples),
                      (sample_fmt, channels, nb_samples))
LUMARO_LIBAV_FUNCTION(avutil, void, av_audio_fifo_free, (AVAudioFifo* af), (af))
LUMARO_LIBAV_FUNCTION(avutil, int, av_audio_fifo_read,
                      (AVAudioFifo* af, void** data, int nb_samples),
                      (af, data, nb_samples))
LUMARO_LIBAV_FUNCTION(avutil, int, av_audio_fifo_size, (AVAudioFifo* af), (af))
LUMARO_LIBAV_FUNCTION(avutil, int, av_audio_fifo_write,
                      (AVAudioFifo* af, void** data, int nb_samples),
                      (af, data, nb_samples))
LUMARO_LIBAV_FUNCTION(avutil, AVBufferRef*, av_buffer_pool_get, (AVBufferPool* pool), (pool))
LUMARO_LIBAV_FUNCTION(avutil, AVBufferPool*, av_buffer_pool_init,
                      (size_t size, AVBufferRef* (*alloc)(size_t size)),
                      (size, alloc))
LUMARO_LIBAV_FUNCTION(avutil, void, av_buffer_pool_uninit, (AVBufferPool** pool), (pool))
LUMARO_LIBAV_FUNCTION(avutil, int, av_channel_layout_copy,
                      (AVChannelLayout* dst, const AVChannelLayout* src),
                      (dst, src))
LUMARO_LIBAV_FUNCTION(avutil, int, av_cpu_count, (void), ())
LUMARO_LIBAV_FUNCTION(avutil, void, av_channel_layout_default,
                      (AVChannelLayout* ch_layout, int nb_channels),
                      (ch_layout, nb_channels))
LUMARO_LIBAV_FUNCTION(avutil, AVRational, av_d2q, (double d, int max), (d, max))
LUMARO_LIBAV_FUNCTION(avutil, void, av_dict_free, (AVDictionary** m), (m))
LUMARO_LIBAV_FUNCTION(avutil, int, av_dict_set,
                      (AVDictionary** pm, const char* key, const char* value, int flags),
                      (pm, key, value, flags))
LUMARO_LIBAV_FUNCTION(avutil, AVFrame*, av_frame_alloc, (void), ())
LUMARO_LIBAV_FUNCTION(avutil, void, av_frame_free, (AVFrame** frame), (frame))
LUMARO_LIBAV_FUNCTION(avutil, int, av_frame_get_buffer, (AVFrame* frame, int align), (frame, align))
LUMARO_LIBAV_FUNCTION(avutil, int, av_frame_make_writable, (AVFrame* frame), (frame))
LUMARO_LIBAV_FUNCTION(avutil, int, av_frame_ref, (AVFrame* dst, const AVFrame* src), (dst, src))
LUMARO_LIBAV_FUNCTION(avutil, void, av_frame_move_ref, (AVFrame* dst, AVFrame* src), (dst, src))
LUMARO_LIBAV_FUNCTION(avutil, void, av_frame_unref, (AVFrame* frame), (frame))
LUMARO_LIBAV_FUNCTION(avutil, void, av_freep, (void* ptr), (ptr))
LUMARO_LIBAV_FUNCTION(avutil, int, av_image_fill_arrays,
                      (uint8_t* dst_data[4], int dst_linesize[4], const uint8_t* src,
                       enum AVPixelFormat pix_fmt, int width, int height, int align),
                      (dst_data, dst_linesize, src, pix_fmt, width, height, align))
LUMARO_LIBAV_FUNCTION(avutil, int, av_image_get_buffer_size,
                      (enum AVPixelFormat pix_fmt, int width, int height, int align),
                      (pix_fmt, width, height, align))
LUMARO_LIBAV_FUNCTION(avutil, void, av_log_set_level, (int level), (level))
LUMARO_LIBAV_FUNCTION(avutil, int, av_opt_set,
                      (void* obj, const char* name, const char* val, int search_flags),
                      (obj, name, val, search_flags))
LUMARO_LIBAV_FUNCTION(avutil, int, av_opt_set_int,
                      (void* obj, const char* name, int64_t val, int search_flags),
                      (obj, name, val, search_flags))
LUMARO_LIBAV_FUNCTION(avutil, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
LUMARO_LIBAV_FUNCTION(avutil, int, av_samples_alloc_array_and_samples,
                      (uint8_t*** audio_data, int* linesize, int nb_channels, int nb_samples,
                       enum AVSampleFormat sample_fmt, int align),
                      (audio_data, linesize, nb_channels, nb_samples, sample_fmt, align))
LUMARO_LIBAV_FUNCTION(avutil, int, av_strerror,
                      (int errnum, char* errbuf, size_t errbuf_size),
                      (errnum, errbuf, errbuf_size))

// libavcodec
LUMARO_LIBAV_FUNCTION(avcodec, AVPacket*, av_packet_alloc, (void), ())
LUMARO_LIBAV_FUNCTION(avcodec, void, av_packet_free, (AVPacket** pkt), (pkt))
LUMARO_LIBAV_FUNCTION(avcodec, void, av_packet_move_ref, (AVPacket* dst, AVPacket* src), (dst, src))
LUMARO_LIBAV_FUNCTION(avcodec, void, av_packet_rescale_ts,
                      (AVPacket* pkt, AVRational tb_src, AVRational tb_dst),
                      (pkt, tb_src, tb_dst))
LUMARO_LIBAV_FUNCTION(avcodec, void, av_packet_unref, (AVPacket* pkt), (pkt))
LUMARO_LIBAV_FUNCTION(avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
LUMARO_LIBAV_FUNCTION(avcodec, const AVCodec*, avcodec_find_encoder, (enum AVCodecID id), (id))
LUMARO_LIBAV_FUNCTION(avcodec, const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name))
LUMARO_LIBAV_FUNCTION(avcodec, void, avcodec_flush_buffers, (AVCodecContext* avctx), (avctx))
LUMARO_LIBAV_FUNCTION(avcodec, void, avcodec_free_context, (AVCodecContext** avctx), (avctx))
LUMARO_LIBAV_FUNCTION(avcodec, int, avcodec_open2,
                      (AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options),
                      (avctx, codec, options))
LUMARO_LIBAV_FUNCTION(avcodec, int, avcodec_parameters_copy,
                      (AVCodecParameters* dst, const AVCodecParameters* src),
                      (dst, src))
LUMARO_LIBAV_FUNCTION(avcodec, int, avcodec_parameters_from_context,
                      (AVCodecParameters* par, const AVCodecContext* codec),
                      (par, codec))
LUMARO_LIBAV_FUNCTION(avcodec, int, avcodec_parameters_to_context,
                      (AVCodecContext* codec, const AVCodecParameters* par),
                      (codec, par))
LUMARO_LIBAV_FUNCTION(avcodec, int, avcodec_receive_frame,
                      (AVCodecContext* avctx, AVFrame* frame),
                      (avctx, frame))
LUMARO_LIBAV_FUNCTION(avcodec, int, avcodec_receive_packet,
                      (AVCodecContext* avctx, AVPacket* avpkt),
                      (avctx, avpkt))
LUMARO_LIBAV_FUNCTION(avcodec, int, avcodec_send_frame,
                      (AVCodecContext* avctx, const AVFrame* frame),
                      (avctx, frame))
LUMARO_LIBAV_FUNCTION(avcodec, int, avcodec_send_packet,
                      (AVCodecContext* avctx, const AVPacket* avpkt),
                      (avctx, avpkt))

// libavformat
LUMARO_LIBAV_FUNCTION(avformat, int, av_find_best_stream,
                      (AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                       const AVCodec** decoder_ret, int flags),
                      (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
LUMARO_LIBAV_FUNCTION(avformat, AVRational, av_guess_frame_rate,
                      (AVFormatContext* ctx, AVStream* stream, AVFrame* frame),
                      (ctx, stream, frame))
LUMARO_LIBAV_FUNCTION(avformat, int, av_interleaved_write_frame,
                      (AVFormatContext* s, AVPacket* pkt),
                      (s, pkt))
LUMARO_LIBAV_FUNCTION(avformat, int, av_read_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt))
LUMARO_LIBAV_FUNCTION(avformat, int, av_seek_frame,
                      (AVFormatContext* s, int stream_index, int64_t timestamp, int flags),
                      (s, stream_index, timestamp, flags))
LUMARO_LIBAV_FUNCTION(avformat, int, av_write_trailer, (AVFormatContext* s), (s))
LUMARO_LIBAV_FUNCTION(avformat, int, avformat_alloc_output_context2,
                      (AVFormatContext** ctx, const AVOutputFormat* oformat, const char* format_name,
                       const char* filename),
                      (ctx, oformat, format_name, filename))
LUMARO_LIBAV_FUNCTION(avformat, void, avformat_close_input, (AVFormatContext** s), (s))
LUMARO_LIBAV_FUNCTION(avformat, int, avformat_find_stream_info,
                      (AVFormatContext* ic, AVDictionary** options),
                      (ic, options))
LUMARO_LIBAV_FUNCTION(avformat, void, avformat_free_context, (AVFormatContext* s), (s))
LUMARO_LIBAV_FUNCTION(avformat, AVStream*, avformat_new_stream,
                      (AVFormatContext* s, const AVCodec* c),
                      (s, c))
LUMARO_LIBAV_FUNCTION(avformat, int, avformat_open_input,
                      (AVFormatContext** ps, const char* url, const AVInputFormat* fmt,
                       AVDictionary** options),
                      (ps, url, fmt, options))
LUMARO_LIBAV_FUNCTION(avformat, int, avformat_write_header,
                      (AVFormatContext* s, AVDictionary** options),
                      (s, options))
LUMARO_LIBAV_FUNCTION(avformat, int, avio_closep, (AVIOContext** s), (s))
LUMARO_LIBAV_FUNCTION(avformat, int, avio_open,
                      (AVIOContext** s, const char* url, int flags),
                      (s, url, flags))

// libswresample
LUMARO_LIBAV_FUNCTION(swresample, int, swr_alloc_set_opts2,
                      (struct SwrContext** ps, AVChannelLayout* out_ch_layout,
                       enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout* in_ch_layout,
                       enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void* log_ctx),
                      (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt,
                       in_sample_rate, log_offset, log_ctx))
LUMARO_LIBAV_FUNCTION(swresample, int, swr_convert,
                      (struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count),
                      (s, out, out_count, in, in_count))
LUMARO_LIBAV_FUNCTION(swresample, void, swr_free, (struct SwrContext** s), (s))
LUMARO_LIBAV_FUNCTION(swresample, int, swr_get_out_samples,
                      (struct SwrContext* s, int in_samples),
                      (s, in_samples))
LUMARO_LIBAV_FUNCTION(swresample, int, swr_init, (struct SwrContext* s), (s))

// libswscale
LUMARO_LIBAV_FUNCTION(swscale, void, sws_freeContext, (struct SwsContext* swsContext), (swsContext))
LUMARO_LIBAV_FUNCTION(swscale, struct SwsContext*, sws_getCachedContext,
                      (struct SwsContext* context, int srcW, int srcH, enum AVPixelFormat srcFormat,
                       int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
                       SwsFilter* dstFilter, const double* param),
                      (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter,
                       param))
LUMARO_LIBAV_FUNCTION(swscale, struct SwsContext*, sws_getContext,
                      (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
                       enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
                       const double* param),
                      (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
LUMARO_LIBAV_FUNCTION(swscale, int, sws_scale,
                      (struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[],
                       int srcSliceY, int srcSliceH, uint8_t* const dst[], const int dstStride[]),
                      (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
// clang-format on

#pragma GCC visibility pop
