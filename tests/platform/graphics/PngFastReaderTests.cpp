/*
 * Checks png_fast_reader::decode against png_reader::decodeWithLibpng. Each PNG file is built here
 * byte by byte from a Picture: the signature, chunks with their lengths and CRCs, and a zlib
 * stream of filtered rows. That way each filter type, chunk layout and kind of damage is chosen
 * exactly. Wherever the fast reader returns a surface, its rows must equal libpng's byte for byte;
 * this also holds for the PNG files in two resource folders. For damaged or unusual files the fast
 * reader must return null, and image_codecs::decodePng must give exactly what libpng gives.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/PngFastReader.h"
#include "platform/graphics/PngReader.h"
#include "tests/platform/graphics/ZlibTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A cairo surface released at the end of the scope.
struct Decoded {
    // Owns one surface reference and destroys it unless it is null. Copies are deleted, so one
    // surface is never destroyed twice.
    cairo_surface_t* surface;
    explicit Decoded(cairo_surface_t* s) : surface(s) {}
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    ~Decoded() {
        if (surface != nullptr) {
            cairo_surface_destroy(surface);
        }
    }
};

// Both absent, or the same size and the same bytes in every row.
::testing::AssertionResult samePixels(cairo_surface_t* ours, cairo_surface_t* theirs) {
    // Two nulls count as a match; when only one side is null, the failure names which side it is.
    if (ours == nullptr || theirs == nullptr) {
        return ours == theirs ? ::testing::AssertionSuccess()
                              : ::testing::AssertionFailure()
                                    << (ours == nullptr ? "ours" : "libpng's") << " alone is absent";
    }
    const int width = cairo_image_surface_get_width(theirs);
    const int height = cairo_image_surface_get_height(theirs);
    // Only our surface's format is checked, and it must be ARGB32; libpng's surface supplies the
    // size.
    if (cairo_image_surface_get_width(ours) != width || cairo_image_surface_get_height(ours) != height ||
        cairo_image_surface_get_format(ours) != CAIRO_FORMAT_ARGB32) {
        return ::testing::AssertionFailure() << "another size or format";
    }
    for (int y = 0; y < height; ++y) {
        const auto rowOf = [y](cairo_surface_t* surface) {
            return cairo_image_surface_get_data(surface) +
                   static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
        };
        // width * 4 bytes are compared in each row, so any stride padding is ignored.
        if (std::memcmp(rowOf(ours), rowOf(theirs), static_cast<std::size_t>(width) * 4) != 0) {
            return ::testing::AssertionFailure() << "row " << y << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

// Writes the most significant byte first, as PNG stores its numbers; 13 becomes 00 00 00 0D.
void appendBigEndian32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Builds a chunk as length, type, data and CRC; the length counts only the data.
Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes out;
    appendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // Over the name and the data.
    const auto crc = crc32(0, out.data() + 4, static_cast<uInt>(out.size() - 4));
    appendBigEndian32(out, static_cast<std::uint32_t>(crc));
    return out;
}

Bytes headerData(std::uint32_t width, std::uint32_t height, int channels) {
    Bytes data;
    appendBigEndian32(data, width);
    appendBigEndian32(data, height);
    // Bit depth 8, then colour type 2 (RGB) for three channels and 6 (RGBA) otherwise, then zero
    // for compression, filter and interlace, so images are never interlaced.
    data.insert(data.end(), { 8, static_cast<std::uint8_t>(channels == 3 ? 2 : 6), 0, 0, 0 });
    return data;
}

// Picks whichever neighbour is closest to left + above − aboveLeft, preferring left and then above
// on ties. For left 10, above 20 and aboveLeft 15 the estimate is 15, the distances are 5, 5 and
// 0, and aboveLeft wins.
std::uint8_t paeth(int left, int above, int aboveLeft) {
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toAboveLeft = std::abs(estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(toAbove <= toAboveLeft ? above : aboveLeft);
}

// An 8-bit picture of `channels` samples a pixel: gradients, noise, and (with alpha) a column each of
// alpha 0, partial and 255.
struct Picture {
    int width;
    int height;
    int channels;

    std::uint8_t sample(int x, int y, int c) const {
        if (channels == 4 && c == 3) {
            // The alpha cycles by column through 0, 255 and a pattern, so all three kinds appear
            // in any row at least three pixels wide.
            const int kinds[] = { 0, 255, (x * 37 + y * 11) & 0xff };
            return static_cast<std::uint8_t>(kinds[x % 3]);
        }
        return static_cast<std::uint8_t>(((x * 7 + y * 13 + c * 50) ^ (x * y * 31 >> 3)) & 0xff);
    }

    // The raw image stream: each row as `filterOf(y)` filters it, after its filter byte.
    Bytes raw(const std::function<int(int)>& filterOf) const {
        // The bytes in a row, not counting its filter byte, since samples are 8 bits.
        const int length = width * channels;
        Bytes out;
        for (int y = 0; y < height; ++y) {
            const int filter = filterOf(y);
            out.push_back(static_cast<std::uint8_t>(filter));
            for (int i = 0; i < length; ++i) {
                const int x = i / channels;
                const int c = i % channels;
                const int value = sample(x, y, c);
                // Neighbours outside the picture count as 0, as PNG's filters require.
                const int left = x > 0 ? sample(x - 1, y, c) : 0;
                const int above = y > 0 ? sample(x, y - 1, c) : 0;
                const int aboveLeft = x > 0 && y > 0 ? sample(x - 1, y - 1, c) : 0;
                // Indexed by filter type: 0 none, 1 sub, 2 up, 3 average rounded down, 4 Paeth.
                // `filterOf` must therefore return 0 to 4.
                const int predictions[] = { 0, left, above, (left + above) / 2,
                                            paeth(left, above, aboveLeft) };
                // The subtraction wraps modulo 256 through the cast, as the decoder's addition
                // will.
                out.push_back(static_cast<std::uint8_t>(value - predictions[filter]));
            }
        }
        return out;
    }
};

Bytes compressed(const Bytes& raw, int windowBits = 15) {
    return graphics_test::zlibStream(raw, 6, windowBits);
}

// A whole file: the header, the chunks before the data, the data in chunks of `split` bytes, the chunks
// after, the end.
Bytes png(const Picture& picture,
          const Bytes& stream,
          std::size_t split = 1 << 20,
          const Bytes& before = {},
          const Bytes& after = {}) {
    Bytes out { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto append = [&out](const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); };
    // The header always comes first, right after the signature, before any `before` chunks.
    append(chunk("IHDR", headerData(static_cast<std::uint32_t>(picture.width),
                                    static_cast<std::uint32_t>(picture.height), picture.channels)));
    append(before);
    // The stream is cut into data chunks of at most `split` bytes; 100 bytes split by 7 make 14
    // full chunks and one of 2 bytes. An empty stream gets no data chunk at all.
    for (std::size_t at = 0; at < stream.size(); at += split) {
        append(chunk("IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                   stream.begin() +
                                       static_cast<std::ptrdiff_t>(std::min(stream.size(), at + split)))));
    }
    append(after);
    append(chunk("IEND", {}));
    return out;
}

Bytes fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

}  // namespace

TEST(PngFastReader, TakesTheCommonFormsAndGivesLibpngsBytes) {
    struct Case {
        const char* name;
        Picture picture;
        std::function<int(int)> filterOf;
        std::size_t split;
        Bytes before;
        Bytes after;
        int windowBits = 15;
    };
    // A bKGD chunk of three 16-bit samples and a tEXt chunk, both ancillary, so both decoders may
    // pass over them.
    const Bytes background = chunk("bKGD", { 0, 1, 0, 2, 0, 3 });
    const Bytes text = chunk("tEXt", { 'k', 0, 'v' });
    std::vector<Case> cases;
    for (int channels : { 3, 4 }) {
        for (int filter = 0; filter <= 4; ++filter) {
            cases.push_back(
                { "one filter throughout", { 13, 9, channels }, [filter](int) { return filter; } });
        }
        cases.push_back({ "every filter in turn", { 31, 17, channels }, [](int y) { return y % 5; } });
        cases.push_back({ "one pixel", { 1, 1, channels }, [](int) { return 4; } });
        cases.push_back({ "one column", { 1, 12, channels }, [](int y) { return y % 5; } });
        cases.push_back({ "one row", { 40, 1, channels }, [](int) { return 1; } });
        cases.push_back({ "wide rows", { 257, 6, channels }, [](int y) { return (y + 2) % 5; } });
        cases.push_back({ "many data chunks, chunks around them",
                          { 29, 23, channels },
                          [](int y) { return y % 5; },
                          7,
                          background,
                          text });
        // A 9-bit zlib window is 512 bytes, shorter than one raw row here: 300 × 3 + 1 = 901
        // bytes, or 1201 with four channels.
        cases.push_back({ "a window smaller than the image",
                          { 300, 20, channels },
                          [](int y) { return y % 5; },
                          0,
                          {},
                          {},
                          9 });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.picture.channels) + " channels");
        const Bytes file = png(c.picture, compressed(c.picture.raw(c.filterOf), c.windowBits),
                               c.split == 0 ? 1 << 20 : c.split, c.before, c.after);
        const Decoded fast(platform::png_fast_reader::decode(file));
        const Decoded reference(platform::png_reader::decodeWithLibpng(file));
        ASSERT_NE(fast.surface, nullptr);
        ASSERT_NE(reference.surface, nullptr);
        EXPECT_TRUE(samePixels(fast.surface, reference.surface));
    }
}

TEST(PngFastReader, DecodesEveryBundlePngAsLibpngDoes) {
    int taken = 0;
    for (const char* folder : { "game/resources", "bugreporter/resources" }) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(LUMARO_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".png") {
                continue;
            }
            SCOPED_TRACE(entry.path().string());
            const Bytes file = fileBytes(entry.path());
            const Decoded fast(platform::png_fast_reader::decode(file));
            const Decoded reference(platform::png_reader::decodeWithLibpng(file));
            ASSERT_NE(reference.surface, nullptr);
            // The fast reader may refuse a file, and that is allowed; only the files it takes are
            // compared with libpng.
            if (fast.surface != nullptr) {
                ++taken;
                EXPECT_TRUE(samePixels(fast.surface, reference.surface));
            }
        }
    }
    // Every one of them is 8-bit RGB or RGBA.
    EXPECT_GT(taken, 100);
}

// Damaged or unusual files: the fast path refuses each, and decoding gives exactly what libpng gives,
// nothing where libpng rejects the file.
TEST(PngFastReader, RefusesDamagedAndUnusualFilesAndLeavesThemToLibpng) {
    const Picture picture { 11, 6, 3 };
    const auto mixed = [](int y) { return y % 5; };
    const Bytes raw = picture.raw(mixed);
    const Bytes stream = compressed(raw);
    const Bytes good = png(picture, stream);
    // The header chunk is 12 bytes of length, type and CRC plus 13 bytes of data, so the first
    // data chunk starts at byte 33.
    const std::size_t firstData = 8 + 25;  // signature, header chunk
    const auto changed = [](Bytes bytes, std::size_t at, std::uint8_t value) {
        bytes.at(at) = value;
        return bytes;
    };
    const auto withHeader = [&](std::uint32_t width, std::uint32_t height) {
        Bytes bytes = good;
        const Bytes header = chunk("IHDR", headerData(width, height, 3));
        std::copy(header.begin(), header.end(), bytes.begin() + 8);
        return bytes;
    };
    Bytes rawWithBadFilter = raw;
    const std::ptrdiff_t rowBytes = picture.width * 3 + 1;
    // The filter byte of the third row is set to 5, one past the last filter type.
    rawWithBadFilter[static_cast<std::size_t>(rowBytes) * 2] = 5;
    Bytes streamWithBadAdler = stream;
    // The stream ends with its Adler-32 checksum, so flipping the last bit spoils only that
    // checksum.
    streamWithBadAdler.back() ^= 1;
    Bytes streamWithTrailingBytes = stream;
    streamWithTrailingBytes.insert(streamWithTrailingBytes.end(), { 1, 2, 3 });
    Bytes rawWithExtraRow = raw;
    // The first row is appended again, so the stream holds seven rows for a six-row header.
    rawWithExtraRow.insert(rawWithExtraRow.end(), raw.begin(), raw.begin() + rowBytes);
    const Bytes rawMissingRow(raw.begin(), raw.end() - rowBytes);
    const Bytes textChunk = chunk("tEXt", { 'k', 0, 'v' });
    Bytes textBetweenData = png(picture, stream, stream.size() / 2);
    // Each chunk adds 12 bytes, so the second data chunk starts after the first one's 12 bytes and
    // its stream.size() / 2 data bytes.
    const std::size_t secondData = firstData + 12 + stream.size() / 2;
    textBetweenData.insert(textBetweenData.begin() + static_cast<std::ptrdiff_t>(secondData),
                           textChunk.begin(), textChunk.end());
    Bytes endWithData = good;
    const Bytes endChunk = chunk("IEND", { 0 });
    // The 12-byte empty IEND is removed and one carrying a byte of data is put in its place.
    endWithData.resize(endWithData.size() - 12);
    endWithData.insert(endWithData.end(), endChunk.begin(), endChunk.end());

    struct Case {
        const char* name;
        Bytes file;
        bool libpngDecodes;
    };
    const Case cases[] = {
        { "bad CRC of the data",
          changed(good, firstData + 12 + stream.size() - 1, good[firstData + 12 + stream.size() - 1] ^ 1),
          false },
        { "bad CRC of an ancillary chunk",
          png(picture, stream, 1 << 20, changed(textChunk, textChunk.size() - 1, 0)), true },
        { "bad CRC of the header", changed(good, 8 + 21, good[8 + 21] ^ 1), false },
        { "cut inside the data",
          Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(firstData + 20)), false },
        { "no end chunk", Bytes(good.begin(), good.end() - 12), false },
        { "a row too few", png(picture, compressed(rawMissingRow)), false },
        { "a row too many", png(picture, compressed(rawWithExtraRow)), true },
        { "filter type 5", png(picture, compressed(rawWithBadFilter)), false },
        { "bad Adler-32", png(picture, streamWithBadAdler), false },
        { "bytes after the stream", png(picture, streamWithTrailingBytes), true },
        { "a chunk between data chunks", textBetweenData, false },
        { "data in the end chunk", endWithData, true },
        { "transparency chunk", png(picture, stream, 1 << 20, chunk("tRNS", { 0, 1, 0, 2, 0, 3 })), true },
        { "suggested palette", png(picture, stream, 1 << 20, chunk("PLTE", { 1, 2, 3 })), true },
        { "unknown critical chunk", png(picture, stream, 1 << 20, chunk("ABCD", {})), false },
        { "bad chunk name", png(picture, stream, 1 << 20, chunk("ab1d", {})), false },
        { "zero width", withHeader(0, 6), false },
        { "wider than decoding accepts", withHeader(platform::image_codecs::maximumDimension + 1, 1), false },
        { "more pixels than decoding accepts", withHeader(20000, 20000), false },
        { "huge dimensions", withHeader(0x7fffffff, 0x7fffffff), false },
        { "not a PNG", changed(good, 1, 'Q'), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded fast(platform::png_fast_reader::decode(c.file));
        EXPECT_EQ(fast.surface, nullptr);
        const Decoded decoded(platform::image_codecs::decodePng(c.file));
        // The limits on dimensions are image_codecs' own, before either path.
        const std::int64_t width = c.file[16] << 24 | c.file[17] << 16 | c.file[18] << 8 | c.file[19];
        const std::int64_t height = c.file[20] << 24 | c.file[21] << 16 | c.file[22] << 8 | c.file[23];
        const bool withinLimits = width <= platform::image_codecs::maximumDimension &&
                                  height <= platform::image_codecs::maximumDimension &&
                                  width * height <= platform::image_codecs::maximumPixels;
        // Outside the limits the reference is null, so the expected result is no surface.
        const Decoded reference(withinLimits ? platform::png_reader::decodeWithLibpng(c.file) : nullptr);
        // Whether decodePng gives a surface must match the case's own flag, as well as libpng's
        // pixels below.
        EXPECT_EQ(decoded.surface != nullptr, c.libpngDecodes);
        EXPECT_TRUE(samePixels(decoded.surface, reference.surface));
    }
}
