/*
 * Decodes the best audio stream of a media file whole into one buffer of interleaved stereo floats
 * at the mixer's rate. The container is opened, the audio stream and its decoder are found, a
 * codec context is opened, and a resampler is set up from the codec's layout, format and rate to
 * the buffer's. Packets of that stream go to the decoder, each frame it gives is appended through
 * the resampler, and at the end the decoder and then the resampler are drained. Every failure
 * returns null through `failed`.
 */
#include "platform/media/AudioTrackDecoder.h"

#include "platform/media/LibavSupport.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace platform {

namespace {

// Fills `error` only when the caller passed one and always answers null, so each failure site can
// return its result directly.
std::shared_ptr<const AudioBuffer> failed(MediaError* error, MediaError::Code code, std::string message) {
    if (error) {
        *error = { code, std::move(message) };
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<const AudioBuffer> decodeAudioTrack(const std::filesystem::path& path, MediaError* error) {
    libav::quietLogs();
    AVFormatContext* raw = nullptr;
    // On success the library allocates the format context into `raw`; on failure there is nothing
    // yet to hand to `input`.
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        return failed(error, MediaError::Code::Unreadable,
                      path.filename().string() + " is not a readable media file");
    }
    libav::Input input(raw);
    const AVCodec* decoder = nullptr;
    // Stream info is read before the best stream is chosen; if reading it fails, `index` is -1 and
    // the no-sound branch below is taken.
    int index = avformat_find_stream_info(raw, nullptr) < 0
                    ? -1
                    : av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) {
        return failed(error, MediaError::Code::NoVideoTrack, path.filename().string() + " has no sound");
    }
    // The codec context starts from the chosen decoder, then takes the stream's parameters before
    // it is opened.
    libav::Codec codec(avcodec_alloc_context3(decoder));
    if (avcodec_parameters_to_context(codec.get(), raw->streams[index]->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        return failed(error, MediaError::Code::DecodeFailed,
                      path.filename().string() + ": the sound cannot be decoded");
    }
    AVChannelLayout stereo;
    // The default layout for `kChannels` channels is the resampler's output layout, so every
    // converted frame has exactly that many floats.
    av_channel_layout_default(&stereo, AudioBuffer::kChannels);
    SwrContext* rawResampler = nullptr;
    if (swr_alloc_set_opts2(&rawResampler, &stereo, AV_SAMPLE_FMT_FLT, AudioBuffer::kSampleRate,
                            &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(rawResampler) < 0) {
        swr_free(&rawResampler);
        return failed(error, MediaError::Code::DecodeFailed,
                      path.filename().string() + ": the sound cannot be converted");
    }
    libav::Resampler resampler(rawResampler);

    auto buffer = std::make_shared<AudioBuffer>();
    libav::Packet packet = libav::makePacket();
    libav::Frame frame = libav::makeFrame();
    auto convert = [&](const AVFrame* input) {
        // Asks how many frames may come out for this input plus whatever the resampler still
        // holds; a null input asks for the held ones alone.
        int capacity = swr_get_out_samples(resampler.get(), input ? input->nb_samples : 0);
        if (capacity <= 0) {
            return;
        }
        std::size_t start = buffer->samples.size();
        // The buffer grows by the upper bound and is trimmed afterwards: with capacity 1024 and
        // 1000 frames converted, `start + 2048` floats are made and `start + 2000` kept; a
        // negative result keeps none.
        buffer->samples.resize(start + static_cast<std::size_t>(capacity) * AudioBuffer::kChannels);
        // The floats are written in place as bytes, the resampler's single packed output plane.
        auto* out = reinterpret_cast<std::uint8_t*>(buffer->samples.data() + start);
        int converted =
            swr_convert(resampler.get(), &out, capacity,
                        input ? const_cast<const std::uint8_t**>(input->extended_data) : nullptr,  // NOLINT
                        input ? input->nb_samples : 0);
        buffer->samples.resize(start +
                               static_cast<std::size_t>(std::max(converted, 0)) * AudioBuffer::kChannels);
    };
    auto receive = [&] {
        // Takes every frame the decoder has ready; unref lets the same frame be received into
        // again.
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            convert(frame.get());
            av_frame_unref(frame.get());
        }
    };
    // Packets of other streams are only released; each packet is unreferenced so the next read can
    // reuse it.
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(codec.get(), packet.get());  // a damaged packet is skipped
            receive();
        }
        av_packet_unref(packet.get());
    }
    // A null packet puts the decoder into draining, so `receive` collects its last frames;
    // `convert(nullptr)` then takes the samples the resampler still delays.
    avcodec_send_packet(codec.get(), nullptr);
    receive();
    convert(nullptr);
    // A file whose packets all gave nothing leaves the buffer empty, which is reported as a
    // failure rather than a silent sound.
    if (buffer->samples.empty()) {
        return failed(error, MediaError::Code::DecodeFailed,
                      path.filename().string() + ": no sound could be decoded");
    }
    return buffer;
}

}  // namespace platform
