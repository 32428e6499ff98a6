#include "platform/media/VideoTranscoder.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>
#include <thread>

#include "platform/foundation/ProcessInfo.h"
#include "platform/media/LibavSupport.h"
#include "platform/media/TranscodeHandOff.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
}

namespace platform {

namespace {

struct FifoCloser {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using Fifo = std::unique_ptr<AVAudioFifo, FifoCloser>;

constexpr int kAudioRate = 48000;
constexpr int kAudioBitRate = 128000;
// Decoded pictures waiting between each decoding thread and the encoding one: enough to ride out the
// uneven cost of key and other frames, few enough that a phone-sized screen's pictures stay small.
constexpr std::size_t kWaitingPictures = 3;
constexpr int kPictureAlignment = 64;  // bytes, of each converted picture's rows
// With two decoders, the converted pictures each may hold for the encoder while it takes the other's
// group: about half a group of a medium-sized export (two seconds at 30 frames a second of 444 x 960,
// 0.64 MB each). Twice as much measured no faster.
constexpr std::size_t kWaitingBytes = std::size_t { 20 } << 20;

// Threads of the video's decoder and of its encoder, each. On two processors or fewer, one apiece: the
// reading thread decoding and the calling thread encoding keep both busy, and the codecs' own threads
// would only cost more work in all (a decoder's frame threads take about a third more processor time
// than one thread decoding alone). With more processors, as many as the codecs choose.
int codecThreads() {
    return av_cpu_count() <= 2 ? 1 : 0;
}

// One stream of the output: its decoder, its encoder and where it goes.
struct Lane {
    int inputIndex { -1 };
    AVStream* inputStream { nullptr };
    AVStream* outputStream { nullptr };
    libav::Codec decoder;
    libav::Codec encoder;
};

class Job {
public:
    Job(const VideoTranscoder::Request& request, const std::atomic<bool>* cancelled)
        : m_request(request), m_cancelled(cancelled) {}

    bool run(MediaError& error);

private:
    bool fail(MediaError& error, MediaError::Code code, std::string message) {
        error = { code, std::move(message) };
        return false;
    }
    bool cancelled() const { return m_cancelled && m_cancelled->load(); }
    bool openInput(MediaError& error);
    bool openVideo(MediaError& error);
    bool openAudio();
    bool openOutput(const std::filesystem::path& path, MediaError& error);
    // Whether the groups of pictures can be decoded apart, each from its start (see pump()).
    bool groupsDecodeApart() const;
    bool startsAGroup(const AVPacket& packet) const;
    // The second decoder, its own reading of the input and the converted pictures' pool; false when
    // any cannot be made (one decoder then does it all).
    bool openSecondDecoder(libav::Input& secondInput);
    bool pump(MediaError& error);
    // A decoding thread: every packet of `input`; the video's decoded into `pictures` (only the groups
    // of `turn`, 0 or 1, when a second decoder takes every other group); with `sound`, the sound's
    // packets into `pictures` too.
    void read(AVFormatContext* input,
              AVCodecContext* decoder,
              int turn,
              bool sound,
              TranscodeHandOff& pictures);
    // The decoder's pictures into `pictures`, converted to the encoder's form and size with `scaler`
    // when one is given, else as decoded; false when the encoding side has stopped or a picture
    // cannot be converted.
    bool decodeVideo(AVCodecContext* decoder,
                     const AVPacket* packet,
                     AVFrame* scratch,
                     libav::Scaler* scaler,
                     TranscodeHandOff& pictures);
    // Memory from the pool for a converted picture; false when there is none.
    bool takePicture(AVFrame& picture) const;
    // Everything that the decoder holds, then the mark of a group's end; false as above.
    bool endGroup(AVCodecContext* decoder,
                  AVFrame* scratch,
                  libav::Scaler* scaler,
                  TranscodeHandOff& pictures);
    // The encoding thread: the pictures of each group from its decoder in turn, and the sound, in order,
    // then the encoders' last output.
    bool encodeAll(const std::array<TranscodeHandOff*, 2>& pictures, MediaError& error);
    bool encodePicture(AVFrame* picture, MediaError& error);
    // The decoded picture in the encoder's pixel format and size: itself when it is already, else
    // converted with `scaler` into `scaled`; none when it cannot be converted.
    static const AVFrame* convertedPicture(libav::Scaler& scaler, AVFrame* decoded, AVFrame* scaled);
    bool encodeVideo(const AVFrame* frame, MediaError& error);
    bool decodeAudio(const AVPacket* packet, MediaError& error);
    bool encodeAudio(bool flush, MediaError& error);
    bool drain(AVCodecContext* encoder, AVStream* stream, MediaError& error);

    const VideoTranscoder::Request& m_request;
    const std::atomic<bool>* m_cancelled;
    libav::Input m_input;
    libav::Output m_output;
    Lane m_video;
    Lane m_audio;
    libav::Scaler m_scaler;
    libav::Resampler m_resampler;
    Fifo m_fifo;
    libav::Codec m_secondDecoder;  // for every other group of pictures, when they decode apart
    // The converted pictures' memory, when the decoders convert them: reused, as fresh memory for
    // every picture would cost its page faults each time.
    libav::BufferPool m_picturePool;
    std::size_t m_pictureBytes { 0 };
    std::atomic<bool> m_unconvertible { false };
    int m_nalLengthSize { 0 };  // bytes of each unit's length in the video's packets; 0: unknown
    std::int64_t m_lastVideoPts { AV_NOPTS_VALUE };
    libav::Frame m_decodedSound { libav::makeFrame() };
    libav::Frame m_scaled { libav::makeFrame() };
    libav::Frame m_audioFrame { libav::makeFrame() };
    libav::Packet m_encoded { libav::makePacket() };
    std::int64_t m_audioSamplesWritten { 0 };
    bool m_wroteVideo { false };
};

bool Job::openInput(MediaError& error) {
    libav::quietLogs();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m_request.input, ec)) {
        return fail(error, MediaError::Code::FileNotFound, "No video file at " + m_request.input.string());
    }
    AVFormatContext* raw = nullptr;
    if (int rc = avformat_open_input(&raw, m_request.input.c_str(), nullptr, nullptr); rc < 0) {
        return fail(error, MediaError::Code::Unreadable,
                    m_request.input.filename().string() + " is not a readable media file (" +
                        libav::describe(rc) + ")");
    }
    m_input.reset(raw);
    if (int rc = avformat_find_stream_info(raw, nullptr); rc < 0) {
        return fail(
            error, MediaError::Code::Unreadable,
            m_request.input.filename().string() + " has no readable streams (" + libav::describe(rc) + ")");
    }
    return true;
}

bool Job::openVideo(MediaError& error) {
    const AVCodec* decoder = nullptr;
    int index = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder || (m_input->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        return fail(error, MediaError::Code::NoVideoTrack,
                    m_request.input.filename().string() + " has no video track");
    }
    m_video.inputIndex = index;
    m_video.inputStream = m_input->streams[index];
    m_video.decoder.reset(avcodec_alloc_context3(decoder));
    m_video.decoder->thread_count = codecThreads();
    if (avcodec_parameters_to_context(m_video.decoder.get(), m_video.inputStream->codecpar) < 0 ||
        avcodec_open2(m_video.decoder.get(), decoder, nullptr) < 0 || m_video.decoder->width <= 0 ||
        m_video.decoder->height <= 0) {
        return fail(error, MediaError::Code::DecodeFailed,
                    m_request.input.filename().string() + ": the video cannot be decoded");
    }

    // H.264 in a QuickTime or MPEG-4 file: its units' lengths take 1, 2 or 4 bytes, as its
    // configuration record says.
    const AVCodecParameters& video = *m_video.inputStream->codecpar;
    if (video.codec_id == AV_CODEC_ID_H264 && video.extradata_size >= 7 && video.extradata[0] == 1) {
        m_nalLengthSize = (video.extradata[4] & 3) + 1;
    }

    int width = m_video.decoder->width;
    int height = m_video.decoder->height;
    int longSide = std::max(width, height);
    if (m_request.maxLongSide > 0 && longSide > m_request.maxLongSide) {
        double factor = static_cast<double>(m_request.maxLongSide) / longSide;
        width = static_cast<int>(std::lround(width * factor));
        height = static_cast<int>(std::lround(height * factor));
    }
    // 4:2:0 pictures need even sides.
    width = std::max(2, width & ~1);
    height = std::max(2, height & ~1);

    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder) {
        return fail(error, MediaError::Code::EncodeFailed, "No H.264 encoder is available");
    }
    m_video.encoder.reset(avcodec_alloc_context3(encoder));
    AVCodecContext& e = *m_video.encoder;
    e.width = width;
    e.height = height;
    e.pix_fmt = AV_PIX_FMT_YUV420P;
    e.time_base = m_video.inputStream->time_base;
    AVRational rate = av_guess_frame_rate(m_input.get(), m_video.inputStream, nullptr);
    if (rate.num > 0 && rate.den > 0) {
        e.framerate = rate;
    }
    e.sample_aspect_ratio = { 1, 1 };
    e.thread_count = codecThreads();
    // The encoder's fastest speed setting, with its in-loop deblocking filter kept on (it costs little
    // and smooths block edges): a phone-sized recording exports at many times real time. The rate
    // factor sets the picture quality; the fast setting costs mostly file size (several times that of
    // the slower settings at the same factor).
    av_opt_set(e.priv_data, "preset", "ultrafast", 0);
    av_opt_set(e.priv_data, "x264-params", "deblock=1", 0);
    av_opt_set_int(e.priv_data, "crf", m_request.quality, 0);
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER) {
        e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (int rc = avcodec_open2(&e, encoder, nullptr); rc < 0) {
        return fail(error, MediaError::Code::EncodeFailed,
                    "The H.264 encoder refused the video (" + libav::describe(rc) + ")");
    }
    m_video.outputStream = avformat_new_stream(m_output.get(), nullptr);
    if (!m_video.outputStream || avcodec_parameters_from_context(m_video.outputStream->codecpar, &e) < 0) {
        return fail(error, MediaError::Code::EncodeFailed, "The output file cannot take the video");
    }
    m_video.outputStream->time_base = e.time_base;
    m_video.outputStream->avg_frame_rate = e.framerate;

    m_scaled->format = e.pix_fmt;
    m_scaled->width = width;
    m_scaled->height = height;
    if (av_frame_get_buffer(m_scaled.get(), 0) < 0) {
        return fail(error, MediaError::Code::EncodeFailed, "Out of memory for the video pictures");
    }
    return true;
}

// The sound is optional: a file whose sound cannot be decoded or encoded is exported without it.
bool Job::openAudio() {
    const AVCodec* decoder = nullptr;
    int index = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (index < 0 || !decoder || !encoder) {
        return false;
    }
    Lane lane;
    lane.inputIndex = index;
    lane.inputStream = m_input->streams[index];
    lane.decoder.reset(avcodec_alloc_context3(decoder));
    if (avcodec_parameters_to_context(lane.decoder.get(), lane.inputStream->codecpar) < 0 ||
        avcodec_open2(lane.decoder.get(), decoder, nullptr) < 0) {
        return false;
    }
    lane.encoder.reset(avcodec_alloc_context3(encoder));
    AVCodecContext& e = *lane.encoder;
    e.sample_fmt = AV_SAMPLE_FMT_FLTP;
    e.sample_rate = kAudioRate;
    e.bit_rate = kAudioBitRate;
    av_channel_layout_default(&e.ch_layout, 2);
    e.time_base = { 1, kAudioRate };
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER) {
        e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(&e, encoder, nullptr) < 0) {
        return false;
    }
    SwrContext* resampler = nullptr;
    if (swr_alloc_set_opts2(&resampler, &e.ch_layout, e.sample_fmt, e.sample_rate, &lane.decoder->ch_layout,
                            lane.decoder->sample_fmt, lane.decoder->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        return false;
    }
    lane.outputStream = avformat_new_stream(m_output.get(), nullptr);
    if (!lane.outputStream || avcodec_parameters_from_context(lane.outputStream->codecpar, &e) < 0) {
        swr_free(&resampler);
        return false;
    }
    lane.outputStream->time_base = e.time_base;
    m_resampler.reset(resampler);
    m_fifo.reset(av_audio_fifo_alloc(e.sample_fmt, 2, e.frame_size > 0 ? e.frame_size * 4 : 4096));
    m_audio = std::move(lane);
    return true;
}

bool Job::openOutput(const std::filesystem::path& path, MediaError& error) {
    const char* format = m_request.container == VideoTranscoder::Container::quickTime ? "mov" : "mp4";
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, format, path.c_str()) < 0 || !raw) {
        return fail(error, MediaError::Code::EncodeFailed, "The output container cannot be made");
    }
    m_output.reset(raw);
    return true;
}

bool Job::drain(AVCodecContext* encoder, AVStream* stream, MediaError& error) {
    for (;;) {
        int rc = avcodec_receive_packet(encoder, m_encoded.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return true;
        }
        if (rc < 0) {
            return fail(error, MediaError::Code::EncodeFailed,
                        "The encoder failed (" + libav::describe(rc) + ")");
        }
        // Without a duration the container would cut the last picture off its edit list.
        if (m_encoded->duration == 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO &&
            encoder->framerate.num > 0) {
            m_encoded->duration = av_rescale_q(1, av_inv_q(encoder->framerate), encoder->time_base);
        }
        av_packet_rescale_ts(m_encoded.get(), encoder->time_base, stream->time_base);
        m_encoded->stream_index = stream->index;
        rc = av_interleaved_write_frame(m_output.get(), m_encoded.get());
        if (rc < 0) {
            return fail(error, MediaError::Code::EncodeFailed,
                        "The output file cannot be written (" + libav::describe(rc) + ")");
        }
    }
}

bool Job::encodeVideo(const AVFrame* frame, MediaError& error) {
    if (int rc = avcodec_send_frame(m_video.encoder.get(), frame); rc < 0 && rc != AVERROR_EOF) {
        return fail(error, MediaError::Code::EncodeFailed,
                    "The H.264 encoder failed (" + libav::describe(rc) + ")");
    }
    return drain(m_video.encoder.get(), m_video.outputStream, error);
}

bool Job::decodeVideo(AVCodecContext* decoder,
                      const AVPacket* packet,
                      AVFrame* scratch,
                      libav::Scaler* scaler,
                      TranscodeHandOff& pictures) {
    // A damaged packet is skipped: the decoder recovers at the next key frame.
    avcodec_send_packet(decoder, packet);
    // Until the decoder wants more input, has ended, or could not decode this picture.
    while (avcodec_receive_frame(decoder, scratch) >= 0) {
        scratch->pts = scratch->best_effort_timestamp;
        TranscodeHandOff::Item item { .picture = libav::makeFrame() };
        const AVFrame* converted = scratch;
        if (scaler) {
            converted =
                takePicture(*item.picture) ? convertedPicture(*scaler, scratch, item.picture.get()) : nullptr;
            if (!converted) {
                m_unconvertible = true;
                av_frame_unref(scratch);
                return false;
            }
        }
        if (converted == scratch) {
            av_frame_unref(item.picture.get());
            av_frame_move_ref(item.picture.get(), scratch);
        } else {
            item.picture->pts = scratch->pts;
            av_frame_unref(scratch);
        }
        if (!pictures.push(std::move(item))) {
            return false;
        }
    }
    return true;
}

bool Job::takePicture(AVFrame& picture) const {
    picture.format = AV_PIX_FMT_YUV420P;
    picture.width = m_scaled->width;
    picture.height = m_scaled->height;
    picture.buf[0] = av_buffer_pool_get(m_picturePool.get());
    return picture.buf[0] &&
           av_image_fill_arrays(picture.data, picture.linesize, picture.buf[0]->data, AV_PIX_FMT_YUV420P,
                                picture.width, picture.height, kPictureAlignment) >= 0;
}

bool Job::endGroup(AVCodecContext* decoder,
                   AVFrame* scratch,
                   libav::Scaler* scaler,
                   TranscodeHandOff& pictures) {
    if (!decodeVideo(decoder, nullptr, scratch, scaler, pictures)) {
        return false;
    }
    avcodec_flush_buffers(decoder);  // ready for the group after next
    return pictures.push({});
}

bool Job::encodePicture(AVFrame* picture, MediaError& error) {
    std::int64_t pts = picture->pts;
    if (pts == AV_NOPTS_VALUE) {
        pts = m_lastVideoPts == AV_NOPTS_VALUE ? 0 : m_lastVideoPts + 1;
    }
    // Times must grow: a repeated or earlier time is a picture the output cannot hold.
    if (m_lastVideoPts != AV_NOPTS_VALUE && pts <= m_lastVideoPts) {
        return true;
    }
    m_lastVideoPts = pts;
    picture->pts = pts;
    const AVFrame* converted = convertedPicture(m_scaler, picture, m_scaled.get());
    if (!converted) {
        return fail(error, MediaError::Code::EncodeFailed, "The pictures cannot be converted");
    }
    m_scaled->pts = picture->pts;
    if (!encodeVideo(converted, error)) {
        return false;
    }
    m_wroteVideo = true;
    return true;
}

const AVFrame* Job::convertedPicture(libav::Scaler& scaler, AVFrame* decoded, AVFrame* scaled) {
    // A picture already in the encoder's form and size goes to it as it is, without a copy; the
    // encoder chooses its frame types itself, as for a converted picture.
    if (decoded->format == AV_PIX_FMT_YUV420P && decoded->width == scaled->width &&
        decoded->height == scaled->height) {
        decoded->pict_type = AV_PICTURE_TYPE_NONE;
        return decoded;
    }
    // Area averaging: smooth for the pictures that shrink most (a phone's recording made medium-sized),
    // and there cheaper than the scaler's bilinear ways.
    scaler.reset(sws_getCachedContext(
        scaler.release(), decoded->width, decoded->height, static_cast<AVPixelFormat>(decoded->format),
        scaled->width, scaled->height, AV_PIX_FMT_YUV420P, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler || av_frame_make_writable(scaled) < 0) {
        return nullptr;
    }
    sws_scale(scaler.get(), decoded->data, decoded->linesize, 0, decoded->height, scaled->data,
              scaled->linesize);
    return scaled;
}

bool Job::encodeAudio(bool flush, MediaError& error) {
    AVCodecContext& e = *m_audio.encoder;
    int frameSize = e.frame_size > 0 ? e.frame_size : 1024;
    while (av_audio_fifo_size(m_fifo.get()) >= frameSize || (flush && av_audio_fifo_size(m_fifo.get()) > 0)) {
        int count = std::min(frameSize, av_audio_fifo_size(m_fifo.get()));
        av_frame_unref(m_audioFrame.get());
        m_audioFrame->nb_samples = count;
        m_audioFrame->format = e.sample_fmt;
        m_audioFrame->sample_rate = e.sample_rate;
        av_channel_layout_copy(&m_audioFrame->ch_layout, &e.ch_layout);
        if (av_frame_get_buffer(m_audioFrame.get(), 0) < 0 ||
            av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(m_audioFrame->data), count) < count) {
            return fail(error, MediaError::Code::EncodeFailed, "Out of memory for the sound");
        }
        m_audioFrame->pts = m_audioSamplesWritten;
        m_audioSamplesWritten += count;
        if (int rc = avcodec_send_frame(&e, m_audioFrame.get()); rc < 0) {
            return fail(error, MediaError::Code::EncodeFailed,
                        "The sound encoder failed (" + libav::describe(rc) + ")");
        }
        if (!drain(&e, m_audio.outputStream, error)) {
            return false;
        }
    }
    return true;
}

bool Job::decodeAudio(const AVPacket* packet, MediaError& error) {
    avcodec_send_packet(m_audio.decoder.get(), packet);
    for (;;) {
        int rc = avcodec_receive_frame(m_audio.decoder.get(), m_decodedSound.get());
        if (rc < 0) {
            return true;
        }
        int capacity = swr_get_out_samples(m_resampler.get(), m_decodedSound->nb_samples);
        if (capacity > 0) {
            std::uint8_t** planes = nullptr;
            if (av_samples_alloc_array_and_samples(&planes, nullptr, 2, capacity, AV_SAMPLE_FMT_FLTP, 0) <
                0) {
                av_frame_unref(m_decodedSound.get());
                return fail(error, MediaError::Code::EncodeFailed, "Out of memory for the sound");
            }
            int converted =
                swr_convert(m_resampler.get(), planes, capacity,
                            const_cast<const std::uint8_t**>(m_decodedSound->extended_data),  // NOLINT
                            m_decodedSound->nb_samples);
            if (converted > 0) {
                av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(planes), converted);
            }
            av_freep(&planes[0]);
            av_freep(&planes);  // NOLINT(bugprone-multi-level-implicit-pointer-conversion)
        }
        av_frame_unref(m_decodedSound.get());
        if (!encodeAudio(false, error)) {
            return false;
        }
    }
}

bool Job::groupsDecodeApart() const {
    const AVCodecParameters& video = *m_video.inputStream->codecpar;
    return codecThreads() == 1 && video.codec_id == AV_CODEC_ID_H264 && video.video_delay == 0 &&
           m_nalLengthSize > 0;
}

// A key packet of H.264 that holds an instantaneous refresh: no picture from it on refers to one before.
bool Job::startsAGroup(const AVPacket& packet) const {
    if (!(packet.flags & AV_PKT_FLAG_KEY)) {
        return false;
    }
    std::size_t at = 0;
    const auto size = static_cast<std::size_t>(packet.size);
    const auto lengthSize = static_cast<std::size_t>(m_nalLengthSize);
    while (at + lengthSize < size) {
        std::size_t length = 0;
        for (std::size_t n = 0; n < lengthSize; ++n) {
            length = length << 8 | packet.data[at + n];
        }
        constexpr int kInstantaneousRefresh = 5;
        if ((packet.data[at + lengthSize] & 0x1f) == kInstantaneousRefresh) {
            return true;
        }
        at += lengthSize + length;
    }
    return false;
}

void Job::read(AVFormatContext* input,
               AVCodecContext* decoder,
               int turn,
               bool sound,
               TranscodeHandOff& pictures) {
    libav::Frame scratch = libav::makeFrame();
    libav::Packet packet = libav::makePacket();
    // With two decoders, each converts its own pictures: the encoding thread would otherwise have
    // the most work of the three.
    libav::Scaler scaler;
    libav::Scaler* converter = m_secondDecoder ? &scaler : nullptr;
    int groupsTurn = 0;  // whose group the video's packets belong to now
    bool started = false;
    bool encoding = true;
    while (encoding && !cancelled()) {
        if (av_read_frame(input, packet.get()) < 0) {
            // The end, or damage that ends the readable part: what the decoder holds comes out last.
            if (groupsTurn == turn) {
                endGroup(decoder, scratch.get(), converter, pictures);
            }
            break;
        }
        if (packet->stream_index == m_video.inputIndex) {
            if (m_secondDecoder && started && startsAGroup(*packet)) {
                if (groupsTurn == turn) {
                    encoding = endGroup(decoder, scratch.get(), converter, pictures);
                }
                groupsTurn = 1 - groupsTurn;
            }
            started = true;
            if (encoding && groupsTurn == turn) {
                encoding = decodeVideo(decoder, packet.get(), scratch.get(), converter, pictures);
            }
        } else if (sound && m_audio.encoder && packet->stream_index == m_audio.inputIndex) {
            TranscodeHandOff::Item item { .packet = libav::makePacket() };
            av_packet_move_ref(item.packet.get(), packet.get());
            encoding = pictures.push(std::move(item));
        }
        av_packet_unref(packet.get());
    }
    pictures.finish();
}

bool Job::encodeAll(const std::array<TranscodeHandOff*, 2>& pictures, MediaError& error) {
    int group = 0;
    while (std::optional<TranscodeHandOff::Item> item = pictures[group]->pop()) {
        if (cancelled()) {
            return fail(error, MediaError::Code::Cancelled, "The export was cancelled");
        }
        bool ok = true;
        if (item->picture) {
            ok = encodePicture(item->picture.get(), error);
        } else if (item->packet) {
            ok = decodeAudio(item->packet.get(), error);
        } else if (m_secondDecoder) {
            group = 1 - group;  // the next group comes from the other decoder
        }
        if (!ok) {
            return false;
        }
    }
    if (cancelled()) {
        return fail(error, MediaError::Code::Cancelled, "The export was cancelled");
    }
    if (m_unconvertible) {
        return fail(error, MediaError::Code::EncodeFailed, "The pictures cannot be converted");
    }
    if (!encodeVideo(nullptr, error)) {
        return false;
    }
    if (m_audio.encoder) {
        if (!decodeAudio(nullptr, error) || !encodeAudio(true, error) ||
            avcodec_send_frame(m_audio.encoder.get(), nullptr) < 0 ||
            !drain(m_audio.encoder.get(), m_audio.outputStream, error)) {
            return false;
        }
    }
    if (!m_wroteVideo) {
        return fail(error, MediaError::Code::DecodeFailed,
                    m_request.input.filename().string() + ": no picture of the video can be decoded");
    }
    return true;
}

// Reading and decoding the input on one thread, converting and encoding on another (the calling one).
// Reading and decoding the input on one thread, converting and encoding on another (the calling one).
// On two processors, when the video's groups of pictures each start with an instantaneous refresh and
// its pictures come in the order they are shown (a screen recording's), a second thread reads the file
// too and decodes every other group with a decoder of its own, and each decoding thread converts its
// pictures: decoding a phone-sized recording costs more than converting and encoding it, and two
// decoders keep both processors busy without the extra work that a decoder's own threads cost. The
// encoding thread takes the groups from each decoder in turn, so the pictures reach the encoder in the
// file's order; each decoder may run up to a group ahead of it.
bool Job::openSecondDecoder(libav::Input& secondInput) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, m_request.input.c_str(), nullptr, nullptr) < 0) {
        return false;
    }
    secondInput.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0 ||
        static_cast<int>(raw->nb_streams) <= m_video.inputIndex) {
        return false;
    }
    m_secondDecoder.reset(avcodec_alloc_context3(m_video.decoder->codec));
    m_secondDecoder->thread_count = 1;
    const int size =
        av_image_get_buffer_size(AV_PIX_FMT_YUV420P, m_scaled->width, m_scaled->height, kPictureAlignment);
    if (avcodec_parameters_to_context(m_secondDecoder.get(), m_video.inputStream->codecpar) < 0 ||
        avcodec_open2(m_secondDecoder.get(), m_video.decoder->codec, nullptr) < 0 || size <= 0) {
        m_secondDecoder.reset();
        return false;
    }
    m_pictureBytes = static_cast<std::size_t>(size);
    m_picturePool.reset(av_buffer_pool_init(m_pictureBytes, nullptr));
    if (!m_picturePool) {
        m_secondDecoder.reset();
    }
    return m_secondDecoder != nullptr;
}

bool Job::pump(MediaError& error) {
    libav::Input secondInput;
    const bool split = groupsDecodeApart() && openSecondDecoder(secondInput);
    // Pictures waiting for the encoder, each decoder's: a few, or up to a group of converted ones.
    const std::size_t waiting =
        split ? std::max(kWaitingPictures, kWaitingBytes / m_pictureBytes) : kWaitingPictures;
    TranscodeHandOff firstPictures(waiting);
    TranscodeHandOff secondPictures(waiting);
    std::thread reader([&] { read(m_input.get(), m_video.decoder.get(), 0, true, firstPictures); });
    std::thread secondReader;
    if (m_secondDecoder) {
        secondReader =
            std::thread([&] { read(secondInput.get(), m_secondDecoder.get(), 1, false, secondPictures); });
    }
    bool ok = encodeAll({ &firstPictures, &secondPictures }, error);
    // Threads still waiting for room end at once.
    firstPictures.stop();
    secondPictures.stop();
    reader.join();
    if (secondReader.joinable()) {
        secondReader.join();
    }
    return ok;
}

bool Job::run(MediaError& error) {
    std::error_code ec;
    if (m_request.output.empty()) {
        return fail(error, MediaError::Code::InvalidArgument, "No output URL was given");
    }
    if (std::filesystem::exists(m_request.output, ec)) {
        return fail(error, MediaError::Code::InvalidArgument,
                    "A file already exists at " + m_request.output.string());
    }
    std::filesystem::path partial = m_request.output;
    partial += "." + ProcessInfo::globallyUniqueString() + ".partial";
    if (!openInput(error) || !openOutput(partial, error) || !openVideo(error)) {
        return false;
    }
    openAudio();
    if (int rc = avio_open(&m_output->pb, partial.c_str(), AVIO_FLAG_WRITE); rc < 0) {
        return fail(error, MediaError::Code::EncodeFailed,
                    "The output file cannot be created at " + m_request.output.string() + " (" +
                        libav::describe(rc) + ")");
    }
    bool ok = avformat_write_header(m_output.get(), nullptr) >= 0;
    if (!ok) {
        fail(error, MediaError::Code::EncodeFailed, "The output file cannot be started");
    } else {
        ok = pump(error);
        if (ok && av_write_trailer(m_output.get()) < 0) {
            ok = fail(error, MediaError::Code::EncodeFailed, "The output file cannot be finished");
        }
    }
    m_output.reset();
    if (ok) {
        std::filesystem::rename(partial, m_request.output, ec);
        if (ec) {
            ok = fail(error, MediaError::Code::EncodeFailed,
                      "The output file cannot be put at " + m_request.output.string());
        }
    }
    if (!ok) {
        std::filesystem::remove(partial, ec);
    }
    return ok;
}

}  // namespace

bool VideoTranscoder::transcode(const Request& request,
                                const std::atomic<bool>* cancelled,
                                MediaError* error) {
    MediaError local;
    Job job(request, cancelled);
    bool ok = job.run(local);
    if (!ok && error) {
        *error = std::move(local);
    }
    return ok;
}

}  // namespace platform
