#include "platform/graphics/PngFastReader.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/ScratchBuffer.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/ImageSurface.h"
#include "platform/graphics/PngSignature.h"
#include "platform/graphics/PremultipliedPixel.h"
#include "platform/graphics/ZlibStreamVerdict.h"

namespace platform::png_fast_reader {

namespace {

constexpr std::size_t headerLength = 13;
// The format's limit on a chunk's length, and libpng's own on the data of a chunk other than the
// image data (larger ones it rejects).
constexpr std::uint32_t largestChunk = 0x7fffffff;
constexpr std::uint32_t largestOtherChunk = 8'000'000;
constexpr std::uint8_t colourTypeRgb = 2;
constexpr std::uint8_t colourTypeRgba = 6;

constexpr std::uint32_t chunkType(const char (&name)[5]) {
    return std::uint32_t { static_cast<std::uint8_t>(name[0]) } << 24 |
           std::uint32_t { static_cast<std::uint8_t>(name[1]) } << 16 |
           std::uint32_t { static_cast<std::uint8_t>(name[2]) } << 8 | static_cast<std::uint8_t>(name[3]);
}

constexpr std::uint32_t headerChunk = chunkType("IHDR");
constexpr std::uint32_t dataChunk = chunkType("IDAT");
constexpr std::uint32_t endChunk = chunkType("IEND");
constexpr std::uint32_t transparencyChunk = chunkType("tRNS");

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t { bytes[0] } << 24 | std::uint32_t { bytes[1] } << 16 |
           std::uint32_t { bytes[2] } << 8 | bytes[3];
}

bool isLetter(std::uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

struct Chunk {
    std::uint32_t type { 0 };
    std::span<const std::uint8_t> data;
};

// Walks the chunks of a file, each checked whole: a name of four letters, its data inside the file,
// its CRC right.
class ChunkWalker {
public:
    explicit ChunkWalker(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::optional<Chunk> next() {
        if (m_bytes.size() - m_offset < 12) {
            return std::nullopt;
        }
        const std::uint8_t* start = m_bytes.data() + m_offset;
        const std::uint32_t length = bigEndian32(start);
        if (length > largestChunk || length > m_bytes.size() - m_offset - 12 ||
            !std::all_of(start + 4, start + 8, [](std::uint8_t byte) { return isLetter(byte); })) {
            return std::nullopt;
        }
        // The CRC covers the name and the data.
        if (libdeflate_crc32(0, start + 4, std::size_t { length } + 4) != bigEndian32(start + 8 + length)) {
            return std::nullopt;
        }
        m_offset += std::size_t { length } + 12;
        return Chunk { bigEndian32(start + 4), { start + 8, length } };
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset { png::signature.size() };
};

struct Layout {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    std::uint32_t channels { 0 };
    // The image data chunks in order (one run, nothing between them).
    std::vector<std::span<const std::uint8_t>> data;
    std::size_t dataSize { 0 };

    std::size_t rowBytes() const { return std::size_t { width } * channels + 1; }
    std::size_t rawSize() const { return rowBytes() * height; }
    // The raw image with the most deflate can add to it: no larger data chunk gets past libpng.
    std::size_t largestDataChunk() const {
        const std::size_t blockRows = std::min<std::size_t>(rowBytes(), 32566);
        return std::min<std::size_t>(rawSize() + 6 + 5 * (rawSize() / blockRows + 1), largestChunk);
    }
};

// The header's fields when this path takes them: 8-bit RGB or RGBA, the one compression and filter
// method, not interlaced, within the sizes decoding accepts.
std::optional<Layout> readHeader(const Chunk& header) {
    if (header.type != headerChunk || header.data.size() != headerLength) {
        return std::nullopt;
    }
    const std::uint8_t* fields = header.data.data();
    Layout layout;
    layout.width = bigEndian32(fields);
    layout.height = bigEndian32(fields + 4);
    const std::uint8_t depth = fields[8];
    const std::uint8_t colourType = fields[9];
    const bool methodsKnown = fields[10] == 0 && fields[11] == 0 && fields[12] == 0;
    if (depth != 8 || (colourType != colourTypeRgb && colourType != colourTypeRgba) || !methodsKnown ||
        layout.width == 0 || layout.height == 0 || layout.width > image_codecs::maximumDimension ||
        layout.height > image_codecs::maximumDimension ||
        std::int64_t { layout.width } * layout.height > image_codecs::maximumPixels) {
        return std::nullopt;
    }
    layout.channels = colourType == colourTypeRgb ? 3 : 4;
    return layout;
}

// The header, one run of image data, then the end; other chunks only where they are ancillary (a
// lower-case first letter) and not the transparency chunk, whose colours libpng turns into alpha.
std::optional<Layout> readLayout(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < png::signature.size() ||
        !std::equal(png::signature.begin(), png::signature.end(), bytes.begin())) {
        return std::nullopt;
    }
    ChunkWalker walker(bytes);
    std::optional<Chunk> chunk = walker.next();
    std::optional<Layout> layout = chunk ? readHeader(*chunk) : std::nullopt;
    if (!layout) {
        return std::nullopt;
    }
    enum class Stage { beforeData, inData, afterData } stage = Stage::beforeData;
    while ((chunk = walker.next())) {
        if (chunk->type == endChunk) {
            if (stage == Stage::beforeData || !chunk->data.empty()) {
                return std::nullopt;
            }
            return layout;
        }
        if (chunk->type == dataChunk) {
            if (stage == Stage::afterData || chunk->data.size() > layout->largestDataChunk()) {
                return std::nullopt;
            }
            stage = Stage::inData;
            layout->data.push_back(chunk->data);
            layout->dataSize += chunk->data.size();
            continue;
        }
        const bool ancillary = (chunk->type >> 24 & 0x20) != 0;
        if (!ancillary || chunk->type == transparencyChunk || chunk->data.size() > largestOtherChunk) {
            return std::nullopt;
        }
        if (stage == Stage::inData) {
            stage = Stage::afterData;
        }
    }
    return std::nullopt;  // damaged, or no end
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

// The image data as one zlib stream: the one chunk's own bytes, or all of them joined in `joined`.
std::span<const std::uint8_t> imageStream(const Layout& layout, std::vector<std::uint8_t>& joined) {
    if (layout.data.size() == 1) {
        return layout.data.front();
    }
    joined.reserve(layout.dataSize);
    for (const auto& part : layout.data) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// The zlib stream whole into `raw`: exactly raw.size() bytes, every input byte used, its Adler-32 right.
bool inflate(std::span<const std::uint8_t> stream, std::span<std::uint8_t> raw) {
    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) {
        return false;
    }
    std::size_t used = 0;
    std::size_t written = 0;
    return libdeflate_zlib_decompress_ex(decompressor.get(), stream.data(), stream.size(), raw.data(),
                                         raw.size(), &used, &written) == LIBDEFLATE_SUCCESS &&
           used == stream.size() && written == raw.size();
}

// Sixteen bytes added lane by lane (wrapping), as the compiler's vector instructions do.
using Lanes = std::uint8_t __attribute__((vector_size(16)));

enum Filter : std::uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

// Of left, above and above-left, the one nearest left + above - above-left, ties in that order;
// written with selections rather than branches, which the data would mispredict.
std::uint8_t paethPredictor(int left, int above, int aboveLeft) {
    const int toLeft = std::abs(above - aboveLeft);
    const int toAbove = std::abs(left - aboveLeft);
    const int toAboveLeft = std::abs(left + above - 2 * aboveLeft);
    const int nearer = toAbove < toLeft ? above : left;
    const int nearest = toAboveLeft < std::min(toLeft, toAbove) ? aboveLeft : nearer;
    return static_cast<std::uint8_t>(nearest);
}

// One row's samples from its filtered bytes and the row above (zeros above the first). False for a
// filter type the format does not have.
template <std::size_t Channels>
bool unfilter(std::uint8_t filter,
              const std::uint8_t* filtered,
              const std::uint8_t* above,
              std::uint8_t* row,
              std::size_t length) {
    switch (filter) {
        case none:
            std::copy_n(filtered, length, row);
            return true;
        case sub:
            std::copy_n(filtered, Channels, row);
            for (std::size_t i = Channels; i < length; ++i) {
                row[i] = static_cast<std::uint8_t>(filtered[i] + row[i - Channels]);
            }
            return true;
        case up: {
            std::size_t i = 0;
            for (; i + sizeof(Lanes) <= length; i += sizeof(Lanes)) {
                Lanes sum;
                Lanes addend;
                std::memcpy(&sum, filtered + i, sizeof(Lanes));
                std::memcpy(&addend, above + i, sizeof(Lanes));
                sum += addend;
                std::memcpy(row + i, &sum, sizeof(Lanes));
            }
            for (; i < length; ++i) {
                row[i] = static_cast<std::uint8_t>(filtered[i] + above[i]);
            }
            return true;
        }
        case average:
            for (std::size_t i = 0; i < Channels; ++i) {
                row[i] = static_cast<std::uint8_t>(filtered[i] + (above[i] >> 1));
            }
            for (std::size_t i = Channels; i < length; ++i) {
                row[i] = static_cast<std::uint8_t>(filtered[i] + ((row[i - Channels] + above[i]) >> 1));
            }
            return true;
        case paeth:
            for (std::size_t i = 0; i < Channels; ++i) {
                row[i] = static_cast<std::uint8_t>(filtered[i] + above[i]);
            }
            // A pixel at a time, its samples independent of each other.
            for (std::size_t i = Channels; i < length; i += Channels) {
                for (std::size_t c = i; c < i + Channels; ++c) {
                    row[c] = static_cast<std::uint8_t>(
                        filtered[c] + paethPredictor(row[c - Channels], above[c], above[c - Channels]));
                }
            }
            return true;
        default:
            return false;
    }
}

template <std::size_t Channels>
void writePixels(const std::uint8_t* samples, std::uint32_t* pixels, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* pixel = samples + x * Channels;
        if constexpr (Channels == 3) {
            // R, G, B and the next byte as one word (the row has a byte to spare at its end), R in the
            // top byte once swapped where it is not already.
            std::uint32_t word = 0;
            std::memcpy(&word, pixel, sizeof word);
            if constexpr (std::endian::native == std::endian::little) {
                word = __builtin_bswap32(word);
            }
            pixels[x] = 0xff000000U | word >> 8;
        } else {
            pixels[x] = premultiplied_pixel::fromStraight(pixel[0], pixel[1], pixel[2], pixel[3]);
        }
    }
}

// Unfilters the raw rows one by one into two small rows of samples, each then written as pixels. The
// raw rows may lie in the surface's own memory, at its end: row y's pixels are written once its raw
// bytes are read, and end where row y+1's raw bytes begin or before, since a raw row is no longer than
// a row of pixels and the last raw row ends where the last pixels do.
template <std::size_t Channels>
bool writeRows(const Layout& layout, const std::uint8_t* raw, unsigned char* pixels, std::size_t stride) {
    const std::size_t length = layout.rowBytes() - 1;
    // A byte to spare at the end of each, for writePixels' whole-word reads.
    std::vector<std::uint8_t> above(length + 1, 0);
    std::vector<std::uint8_t> row(length + 1, 0);
    for (std::size_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* filtered = raw + y * layout.rowBytes();
        if (!unfilter<Channels>(filtered[0], filtered + 1, above.data(), row.data(), length)) {
            return false;
        }
        // Cairo's rows are 32-bit aligned.
        writePixels<Channels>(row.data(), reinterpret_cast<std::uint32_t*>(pixels + y * stride),
                              layout.width);
        above.swap(row);
    }
    return true;
}

}  // namespace

cairo_surface_t* decode(std::span<const std::uint8_t> bytes) {
    const std::optional<Layout> layout = readLayout(bytes);
    if (!layout || layout->data.empty()) {
        return nullptr;
    }
    // Only a stream zlib takes, and one of exactly the image's size. A large one is checked on another
    // processor while this thread inflates it; the verdict comes before the pixels are handed out.
    std::vector<std::uint8_t> joined;
    const std::span<const std::uint8_t> stream = imageStream(*layout, joined);
    ZlibStreamVerdict check(stream, layout->rawSize());
    if (!check.startedAside() && !check.taken()) {
        return nullptr;
    }
    cairo_surface_t* surface =
        image_surface::create(CAIRO_FORMAT_ARGB32, static_cast<int>(layout->width),
                              static_cast<int>(layout->height), image_surface::Contents::writtenWhole);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    const std::size_t rawSize = layout->rawSize();
    const std::size_t pixelSize = stride * layout->height;
    // RGB rows are shorter raw than as pixels: they are inflated into the end of the surface itself,
    // sparing a buffer's fresh pages. RGBA rows are a byte longer raw, and take a buffer of their own.
    std::optional<ScratchBuffer> buffer;
    std::uint8_t* raw = nullptr;
    if (rawSize <= pixelSize) {
        raw = pixels + (pixelSize - rawSize);
    } else {
        raw = buffer.emplace(rawSize).data();
        if (raw == nullptr) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
    }
    const bool decoded = inflate(stream, { raw, rawSize }) &&
                         (layout->channels == 3 ? writeRows<3>(*layout, raw, pixels, stride)
                                                : writeRows<4>(*layout, raw, pixels, stride));
    if (!decoded || !check.taken()) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace platform::png_fast_reader
