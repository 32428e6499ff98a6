// Costs of the graphics layer on a phone-sized screen: encoding a full-screen snapshot (as a report
// sends it), drawing a frame of the interface, and the board's background enlarged to the screen.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/BilinearScaler.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/TextLayout.h"

using namespace platform;

namespace {

constexpr Size screenSize { 390, 844 };
constexpr Float screenScale = 3;  // 1170 x 2532 pixels

// A screen-like picture: gradient bands, cards and strokes, so that the encoders see edges and
// smooth areas as in a real snapshot.
std::shared_ptr<Image> snapshotLikeImage() {
    auto context = ImageContext::begin(screenSize, false, screenScale);
    auto& g = context->context();
    for (int band = 0; band < 84; ++band) {
        g.fillRect({ 0, band * 10.0, screenSize.width, 10 },
                   Color::rgba(0.2 + band / 200.0, 0.5, 0.9 - band / 200.0));
    }
    for (int i = 0; i < 16; ++i) {
        const int row = i / 4;
        Rect card { 20 + (i % 4) * 90.0, 150 + row * 130.0, 80, 120 };
        g.fillRoundedRect(card, 8, Color::white(0.95));
        g.strokeRoundedRect(card, 8, Color::darkGrayColor(), 2);
    }
    g.setLineCap(LineCap::round);
    g.setLineWidth(3);
    g.setStrokeColor(Color::redColor());
    g.moveTo({ 30, 700 });
    for (int i = 1; i < 40; ++i) {
        g.addLineTo({ 30 + i * 8.0, 700 + (i % 2 ? 30.0 : -30.0) });
    }
    g.strokePath();
    return context->image();
}

void BM_JpegEncodeFullScreen(benchmark::State& state) {
    auto image = snapshotLikeImage();
    for (auto _ : state) {
        auto jpeg = image->jpegData(0.8);
        benchmark::DoNotOptimize(jpeg);
    }
    state.counters["pixels"] = image->pixelWidth() * image->pixelHeight();
}
BENCHMARK(BM_JpegEncodeFullScreen)->Unit(benchmark::kMillisecond);

void BM_PngEncodeFullScreen(benchmark::State& state) {
    auto image = snapshotLikeImage();
    for (auto _ : state) {
        auto png = image->pngData();
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_PngEncodeFullScreen)->Unit(benchmark::kMillisecond);

// One frame of a 390 x 844 @3 screen: background, 20 rounded cards with a shadow-free border and a
// line of text each (text layouts kept between frames, as views keep them).
void BM_DrawFrameOfTwentyCardsWithText(benchmark::State& state) {
    auto context = ImageContext::begin(screenSize, true, screenScale);
    std::vector<std::unique_ptr<TextLayout>> labels;
    for (int i = 0; i < 20; ++i) {
        auto label =
            std::make_unique<TextLayout>("Card Style " + std::to_string(i) + " \U0001F600",
                                         Font::systemFont(17, FontWeight::medium), Color::blackColor());
        label->setWidth(170);
        label->setAlignment(TextAlignment::center);
        label->size();  // laid out once, before the frames
        labels.push_back(std::move(label));
    }
    for (auto _ : state) {
        auto& g = context->context();
        g.fillRect({ { 0, 0 }, screenSize }, Color::rgba(230 / 255.0, 250 / 255.0, 252 / 255.0));
        for (int i = 0; i < 20; ++i) {
            const int row = i / 2;
            Rect card { 10 + (i % 2) * 190.0, 20 + row * 80.0, 180, 70 };
            g.fillRoundedRect(card, 10, Color::white(192 / 255.0));
            g.strokeRoundedRect(card.insetBy(1, 1), 9, Color::darkGrayColor(), 2);
            labels[static_cast<std::size_t>(i)]->draw(g, { card.x() + 5, card.y() + 24 });
        }
        g.flush();
    }
}
BENCHMARK(BM_DrawFrameOfTwentyCardsWithText)->Unit(benchmark::kMillisecond);

// The board's background (750 x 1334) enlarged to fill the tall phone's height (1424 x 2532), the
// screen's 1170 columns in its middle: as the first screen draws it.
struct BackgroundOnScreen {
    static constexpr int sourceWidth = 750;
    static constexpr int sourceHeight = 1334;
    static constexpr int left = 127;
    static constexpr int width = 1170;
    static constexpr int height = 2532;
    std::vector<std::uint32_t> source =
        std::vector<std::uint32_t>(std::size_t { sourceWidth } * sourceHeight);
    std::vector<std::uint32_t> target = std::vector<std::uint32_t>(std::size_t { width } * height);
    pixman_transform_t transform {};

    BackgroundOnScreen() {
        std::uint32_t seed = 1;
        for (auto& pixel : source) {
            seed = seed * 1664525U + 1013904223U;
            pixel = seed | 0xFF000000U;
        }
        pixman_transform_init_scale(&transform, pixman_double_to_fixed(750.0 / 1424),
                                    pixman_double_to_fixed(1334.0 / 2532));
    }
};

template <bool plain>
void scaleWithOwnLoops(benchmark::State& state) {
    BackgroundOnScreen b;
    const auto sampling = bilinear_scaler::samplingOf(b.transform, BackgroundOnScreen::left, 0);
    const bilinear_scaler::Pixels pixels { b.source.data(), BackgroundOnScreen::sourceWidth,
                                           BackgroundOnScreen::sourceHeight,
                                           std::ptrdiff_t { BackgroundOnScreen::sourceWidth } * 4 };
    for (auto _ : state) {
        (plain ? bilinear_scaler::scalePlain : bilinear_scaler::scale)(
            pixels, *sampling,
            { b.target.data(), std::ptrdiff_t { BackgroundOnScreen::width } * 4, BackgroundOnScreen::width,
              BackgroundOnScreen::height });
        benchmark::DoNotOptimize(b.target.data());
    }
}

// The platform's own bilinear loops (vector instructions where the processor has them).
void BM_BackgroundEnlargedByOwnLoops(benchmark::State& state) {
    scaleWithOwnLoops<false>(state);
}
BENCHMARK(BM_BackgroundEnlargedByOwnLoops)->Unit(benchmark::kMillisecond);

void BM_BackgroundEnlargedByPlainLoops(benchmark::State& state) {
    scaleWithOwnLoops<true>(state);
}
BENCHMARK(BM_BackgroundEnlargedByPlainLoops)->Unit(benchmark::kMillisecond);

// The baseline: pixman's bilinear filter, the same bytes.
void BM_BackgroundEnlargedByPixman(benchmark::State& state) {
    BackgroundOnScreen b;
    pixman_image_t* in = pixman_image_create_bits(PIXMAN_a8r8g8b8, BackgroundOnScreen::sourceWidth,
                                                  BackgroundOnScreen::sourceHeight, b.source.data(),
                                                  BackgroundOnScreen::sourceWidth * 4);
    pixman_image_t* out =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, BackgroundOnScreen::width, BackgroundOnScreen::height,
                                 b.target.data(), BackgroundOnScreen::width * 4);
    pixman_image_set_transform(in, &b.transform);
    pixman_image_set_filter(in, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(in, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, BackgroundOnScreen::left, 0, 0, 0, 0, 0,
                                 BackgroundOnScreen::width, BackgroundOnScreen::height);
        benchmark::DoNotOptimize(b.target.data());
    }
    pixman_image_unref(in);
    pixman_image_unref(out);
}
BENCHMARK(BM_BackgroundEnlargedByPixman)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
