// Video work on a phone-sized screen recording (1170 x 2532 pixels, 30 frames a second, 30 seconds),
// made as the screen recorder makes it: the composed BGRA pictures through VideoEncoder, so 4:2:0 H.264
// with a key frame every ScreenRecorder::kKeyFrameInterval seconds.
// - BM_ExportMediumPreset: the export with the medium preset; its "realtime" counter is the video's
//   length over the time the export took (goal: at least 10).
// - BM_FrameAtOneSecond against BM_FrameAtOneSecondLibavAlone: the image generator's frame at one second,
//   against libav alone opening the file, seeking to the key frame before one second, decoding up to the
//   frame and converting it to RGB once (goal: at most 1.2 times as long).
// The recording is made once per machine in the temporary folder.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/MediaError.h"
#include "platform/media/ScreenRecorder.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/media/URLAsset.h"
#include "platform/media/VideoEncoder.h"
#include "tests/support/TempDirectory.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1170;
constexpr int kHeight = 2532;
constexpr int kSeconds = 30;
constexpr int kFrameRate = platform::ScreenRecorder::kFramesPerSecond;

// A game screen in motion: a still backdrop and grid of cards, one card at a time turning over, and a
// panel sliding down the screen, so that every frame changes a part of the picture.
void drawScreen(std::vector<std::uint8_t>& bgra, int frame) {
    auto put = [&](int x, int y, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 255;
    };
    constexpr int kColumns = 4;
    constexpr int kRows = 6;
    constexpr int kCardWidth = 240;
    constexpr int kCardHeight = 330;
    constexpr int kLeft = 45;
    constexpr int kTop = 400;
    const int turning = (frame / 15) % (kColumns * kRows);
    const int turned = frame % 15;  // how far the turning card is over, of 15
    const int panelTop = (frame * 7) % (kHeight - 300);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            auto shade = static_cast<std::uint8_t>(40 + y * 80 / kHeight + ((x / 6 + y / 6) % 2) * 6);
            std::uint8_t b = shade;
            std::uint8_t g = shade / 2 + 40;
            std::uint8_t r = shade / 3;
            int column = (x - kLeft) / (kCardWidth + 30);
            int row = (y - kTop) / (kCardHeight + 30);
            int cx = (x - kLeft) % (kCardWidth + 30);
            int cy = (y - kTop) % (kCardHeight + 30);
            if (x >= kLeft && y >= kTop && column < kColumns && row < kRows && cx < kCardWidth &&
                cy < kCardHeight) {
                int card = row * kColumns + column;
                int margin = card == turning ? turned * kCardWidth / 32 : 0;
                if (cx >= margin && cx < kCardWidth - margin) {
                    bool face = card < turning || (card == turning && turned > 7);
                    b = face ? static_cast<std::uint8_t>(90 + card * 6) : 200;
                    g = face ? static_cast<std::uint8_t>(200 - card * 5) : 60;
                    r = face ? static_cast<std::uint8_t>(60 + ((cx / 20 + cy / 20) % 2) * 120) : 70;
                }
            }
            if (y >= panelTop && y < panelTop + 300 && x >= 100 && x < kWidth - 100) {
                b = static_cast<std::uint8_t>(230 - (y - panelTop) / 4);
                g = static_cast<std::uint8_t>(230 - (x % 64));
                r = 240;
            }
            put(x, y, b, g, r);
        }
    }
}

const std::filesystem::path& recording() {
    static const std::filesystem::path path = [] {
        std::filesystem::path file =
            std::filesystem::temp_directory_path() / "lumaro-bench-screen-recording-1170x2532-30s.mp4";
        if (std::filesystem::exists(file)) {
            return file;
        }
        std::filesystem::path partial = file;
        partial += ".partial";
        platform::VideoEncoder::Settings settings;
        settings.sourceWidth = kWidth;
        settings.sourceHeight = kHeight;
        settings.width = kWidth;
        settings.height = kHeight;
        std::string error;
        auto encoder = platform::VideoEncoder::open(partial, settings, error);
        if (!encoder) {
            return file;
        }
        std::vector<std::uint8_t> screen(static_cast<std::size_t>(kWidth) * kHeight * 4);
        double lastKey = 0;
        for (int n = 0; n < kSeconds * kFrameRate; ++n) {
            double time = static_cast<double>(n) / kFrameRate;
            bool key = n == 0 || time - lastKey >= platform::ScreenRecorder::kKeyFrameInterval - 1e-9;
            if (key) {
                lastKey = time;
            }
            drawScreen(screen, n);
            encoder->submit(screen.data(), kWidth * 4, platform::PixelBox { 0, 0, kWidth, kHeight }, time,
                            key, true);
        }
        if (!encoder->finish()) {
            std::filesystem::rename(partial, file);
        }
        return file;
    }();
    return path;
}

// The export with the medium preset; "realtime" is the video's length over the time it took.
void BM_ExportMediumPreset(benchmark::State& state) {
    auto url = platform::URL::fileURL(recording());
    lumaro::testing::TempDirectory out;
    int n = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto session = platform::AssetExportSession::create(
            platform::URLAsset::create(url), platform::AssetExportSession::presetMediumQuality);
        session->setOutputFileType(platform::typeIdentifier::mpeg4Movie);
        session->setOutputURL(platform::URL::fileURL(out / ("export" + std::to_string(n++) + ".mp4")));
        std::promise<void> finished;
        auto start = Clock::now();
        session->exportAsynchronously([&] { finished.set_value(); });
        finished.get_future().wait();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (session->status() != platform::ExportSessionStatus::completed) {
            state.SkipWithError(session->error() ? session->error()->message.c_str() : "export failed");
            return;
        }
    }
    state.counters["realtime"] = kSeconds * static_cast<double>(state.iterations()) / seconds;
}

// The frame at one second with libav alone: open, seek to the key frame before it, decode up to it,
// convert it to RGB once (into memory left as it comes, as an image's pixels are). The pixels; none
// when the frame was not found.
std::unique_ptr<std::uint8_t[]> decodeWithLibavAlone(const std::filesystem::path& file) {
    std::unique_ptr<std::uint8_t[]> rgb;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) {
        return rgb;
    }
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    avcodec_open2(context, codec, nullptr);
    AVRational base = format->streams[stream]->time_base;
    std::int64_t target = av_rescale_q(1, { 1, 1 }, base);
    av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool found = false;
    while (!found && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0) {
            while (!found && avcodec_receive_frame(context, frame) == 0) {
                found = frame->best_effort_timestamp >= target;
            }
        }
        av_packet_unref(packet);
    }
    if (found) {
        SwsContext* scaler = sws_getContext(
            frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
            frame->height, AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        // swscale may write a little past the last row: room for it.
        rgb = std::make_unique_for_overwrite<std::uint8_t[]>(
            static_cast<std::size_t>(frame->width) * frame->height * 4 + 64);
        std::uint8_t* planes[4] = { rgb.get(), nullptr, nullptr, nullptr };
        int strides[4] = { frame->width * 4, 0, 0, 0 };
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        sws_freeContext(scaler);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return rgb;
}

void BM_FrameAtOneSecondLibavAlone(benchmark::State& state) {
    const auto& file = recording();
    for (auto _ : state) {
        auto rgb = decodeWithLibavAlone(file);
        if (!rgb) {
            state.SkipWithError("no frame");
            return;
        }
        benchmark::DoNotOptimize(rgb.get());
    }
}

// The image generator's frame at one second, from a new asset each time.
void BM_FrameAtOneSecond(benchmark::State& state) {
    auto url = platform::URL::fileURL(recording());
    for (auto _ : state) {
        auto image = platform::AssetImageGenerator::create(platform::URLAsset::create(url))
                         ->copyImageAtTime(platform::MediaTime::make(1, 1), nullptr, nullptr);
        if (!image) {
            state.SkipWithError("no frame");
            return;
        }
        benchmark::DoNotOptimize(image);
    }
}

BENCHMARK(BM_ExportMediumPreset)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FrameAtOneSecondLibavAlone)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_FrameAtOneSecond)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
