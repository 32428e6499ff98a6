// Video work on a phone-sized recording (1170 x 2532 pixels, 30 frames a second, 30 seconds, H.264):
// the export with the medium preset, as a multiple of real time (goal: at least 10), and the frame at
// one second through the image generator, against decoding that frame with libav alone (goal: at
// most 1.2 times as long). The recording is made once per machine in the temporary folder.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <filesystem>
#include <future>

#include "platform/graphics/Image.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/MediaError.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/media/URLAsset.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestVideo.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path& recording() {
    static const std::filesystem::path path = [] {
        std::filesystem::path file =
            std::filesystem::temp_directory_path() / "lumaro-bench-recording-1170x2532-30s.mp4";
        if (!std::filesystem::exists(file)) {
            lumaro::testing::TestVideo video;
            video.width = 1170;
            video.height = 2532;
            video.frameRate = 30;
            video.seconds = 30;
            video.quantiser = 23;
            std::filesystem::path partial = file;
            partial += ".partial";
            if (video.write(partial)) {
                std::filesystem::rename(partial, file);
            }
        }
        return file;
    }();
    return path;
}

// The export with the medium preset; "realtime" is the video's 30 seconds over the time it took.
void BM_ExportMediumPreset(benchmark::State& state) {
    lumaro::testing::TempDirectory out;
    int n = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto session = platform::AssetExportSession::create(
            platform::URLAsset::create(platform::URL::fileURL(recording())),
            platform::AssetExportSession::presetMediumQuality);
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
    state.counters["realtime"] = 30.0 * static_cast<double>(state.iterations()) / seconds;
}

// Decoding the frame at one second with libav alone: open, seek to the key frame before it, decode
// up to it. The baseline of the generator below.
double decodeWithLibavAlone(const std::filesystem::path& file) {
    auto start = Clock::now();
    AVFormatContext* format = nullptr;
    avformat_open_input(&format, file.c_str(), nullptr, nullptr);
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
            while (avcodec_receive_frame(context, frame) == 0) {
                if (frame->best_effort_timestamp >= target) {
                    found = true;
                }
            }
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The image generator's frame at one second, timed beside libav alone in the same loop; "ratio" is
// the generator's time over libav's.
void BM_FrameAtOneSecond(benchmark::State& state) {
    auto url = platform::URL::fileURL(recording());
    double generator = 0;
    double alone = 0;
    for (auto _ : state) {
        alone += decodeWithLibavAlone(recording());
        auto start = Clock::now();
        auto image = platform::AssetImageGenerator::create(platform::URLAsset::create(url))
                         ->copyImageAtTime(platform::MediaTime::make(1, 1), nullptr, nullptr);
        generator += std::chrono::duration<double>(Clock::now() - start).count();
        if (!image) {
            state.SkipWithError("no frame");
            return;
        }
        benchmark::DoNotOptimize(image);
    }
    state.counters["generator_ms"] = 1000 * generator / static_cast<double>(state.iterations());
    state.counters["libav_alone_ms"] = 1000 * alone / static_cast<double>(state.iterations());
    state.counters["ratio"] = generator / alone;
}

BENCHMARK(BM_ExportMediumPreset)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FrameAtOneSecond)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
