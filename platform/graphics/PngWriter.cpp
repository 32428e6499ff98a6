#include "platform/graphics/PngWriter.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/foundation/Processors.h"
#include "platform/foundation/ScratchBuffer.h"
#include "platform/graphics/Adler32.h"
#include "platform/graphics/PngRowFilter.h"
#include "platform/graphics/PngSignature.h"

namespace platform::png_writer {

namespace {

constexpr std::uint8_t subFilter = 1;
// Strips shorter than this are not worth a thread.
constexpr int minimumStripRows = 128;
constexpr int maximumStrips = 4;
// The largest chunk data the format allows is 2^31 - 1 bytes.
constexpr std::size_t maximumChunkData = std::size_t { 1 } << 30;

// Rows [first, last) as raw deflate data that ends on a byte boundary (a sync flush), or with the
// stream's final block for the last strip, with the Adler-32 and length of what it compressed.
struct Strip {
    int first { 0 };
    int last { 0 };
    bool final { false };
    std::vector<std::uint8_t> compressed;
    std::uint32_t adler { 1 };
    std::size_t rawLength { 0 };
    bool ok { false };
};

// Filtered rows go to the compressor this many bytes at a time (a whole number of rows, at least one).
constexpr std::size_t batchBytes = std::size_t { 64 } * 1024;

// Hands `stream` its input and the strip's output room, growing the room until the compressor has
// taken all the input and, when `end` says so, finished its part (the stream's end, or a byte boundary).
bool deflateInto(isal_zstream& stream, Strip& strip, bool end) {
    for (;;) {
        if (stream.total_out == strip.compressed.size()) {
            strip.compressed.resize(strip.compressed.size() * 2);
        }
        stream.next_out = strip.compressed.data() + stream.total_out;
        stream.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(
            strip.compressed.size() - stream.total_out, std::numeric_limits<std::uint32_t>::max()));
        const auto before = std::pair(stream.total_in, stream.total_out);
        if (isal_deflate(&stream) != COMP_OK) {
            return false;
        }
        if (stream.avail_in > 0 || stream.avail_out == 0) {
            continue;  // the room ran out first
        }
        if (!end || !stream.end_of_stream || stream.internal_state.state == ZSTATE_END) {
            return true;
        }
        if (before == std::pair(stream.total_in, stream.total_out)) {
            return false;  // room to spare and nothing done: the stream would never end
        }
    }
}

void compressStrip(const unsigned char* data, int width, int stride, bool opaque, Strip& strip) {
    const std::size_t rowLength = static_cast<std::size_t>(width) * png_row_filter::bytesPerPixel(opaque) + 1;
    const std::size_t rowsPerBatch = std::max<std::size_t>(1, batchBytes / rowLength);
    std::vector<std::uint8_t> batch(rowsPerBatch * rowLength + png_row_filter::kSlackBytes);
    // The fastest level with its suggested room: a screen's filtered rows are mostly runs, which it
    // finds at several times the speed of zlib's fastest level, at a few hundredths more bytes.
    ScratchBuffer levelRoom(ISAL_DEF_LVL1_DEFAULT);
    if (levelRoom.data() == nullptr) {
        return;
    }
    isal_zstream stream {};
    isal_deflate_init(&stream);
    stream.level = 1;
    stream.level_buf = levelRoom.data();
    stream.level_buf_size = static_cast<std::uint32_t>(levelRoom.size());
    // Raw deflate: the zlib header and trailer are written around the strips.
    stream.gzip_flag = IGZIP_DEFLATE;
    const auto rows = static_cast<std::size_t>(strip.last - strip.first);
    // Screens compress to a few hundredths of their size; the buffer doubles when they do not.
    strip.compressed.resize(std::max<std::size_t>(rowLength * rows / 32, 4096));
    bool ok = true;
    for (int y = strip.first; y < strip.last && ok;) {
        const int count =
            static_cast<int>(std::min<std::size_t>(rowsPerBatch, static_cast<std::size_t>(strip.last - y)));
        // Row by row in order: the few bytes a row's filter writes past its end are the next row's,
        // which it then writes over.
        for (int i = 0; i < count; ++i) {
            std::uint8_t* row = batch.data() + static_cast<std::size_t>(i) * rowLength;
            row[0] = subFilter;
            png_row_filter::subFiltered(
                reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y + i) * stride),
                width, opaque, row + 1);
        }
        const std::size_t length = static_cast<std::size_t>(count) * rowLength;
        strip.adler = adler32::update(strip.adler, batch.data(), length);
        y += count;
        const bool lastBatch = y == strip.last;
        stream.next_in = batch.data();
        stream.avail_in = static_cast<std::uint32_t>(length);
        // The last strip ends the stream; the others end on a byte boundary (an empty stored block), so
        // that the next strip's blocks follow them.
        stream.end_of_stream = lastBatch && strip.final ? 1 : 0;
        stream.flush = lastBatch && !strip.final ? SYNC_FLUSH : NO_FLUSH;
        ok = deflateInto(stream, strip, lastBatch);
    }
    strip.compressed.resize(stream.total_out);
    strip.rawLength = rowLength * rows;
    strip.ok = ok;
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// A chunk of the file: length, type, data, and the CRC-32 of type and data.
void appendChunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(type.size()));
    if (!data.empty()) {  // crc32 answers its initial value for a null buffer
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    }
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Image data in chunks of at most the format's largest size.
void appendImageData(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data) {
    for (std::size_t at = 0; at < data.size(); at += maximumChunkData) {
        appendChunk(out, "IDAT", data.subspan(at, std::min(maximumChunkData, data.size() - at)));
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode(const unsigned char* data,
                                                int width,
                                                int height,
                                                int stride,
                                                bool opaque) {
    const std::size_t bytesPerPixel = opaque ? 3 : 4;
    if (data == nullptr || width <= 0 || height <= 0 ||
        static_cast<std::size_t>(width) * bytesPerPixel + 1 > std::numeric_limits<uInt>::max()) {
        return std::nullopt;
    }
    const int strips = std::clamp(std::min(usableProcessors(), height / minimumStripRows), 1, maximumStrips);
    std::vector<Strip> pieces(static_cast<std::size_t>(strips));
    for (int i = 0; i < strips; ++i) {
        auto& piece = pieces[static_cast<std::size_t>(i)];
        piece.first = static_cast<int>(static_cast<long long>(height) * i / strips);
        piece.last = static_cast<int>(static_cast<long long>(height) * (i + 1) / strips);
        piece.final = i + 1 == strips;
    }
    {
        // The first strip on this thread, the others on threads of their own, all joined here; a strip
        // whose thread the system refuses is compressed here too.
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            try {
                helpers.emplace_back([&, i] { compressStrip(data, width, stride, opaque, pieces[i]); });
            } catch (const std::system_error&) {
                compressStrip(data, width, stride, opaque, pieces[i]);
            }
        }
        compressStrip(data, width, stride, opaque, pieces[0]);
    }
    uLong adler = 1;
    std::size_t compressedSize = 0;
    for (const auto& piece : pieces) {
        if (!piece.ok) {
            return std::nullopt;
        }
        adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.rawLength));
        compressedSize += piece.compressed.size();
    }

    std::vector<std::uint8_t> out;
    out.reserve(compressedSize + compressedSize / maximumChunkData * 12 + 128);
    out.insert(out.end(), png::signature.begin(), png::signature.end());
    std::vector<std::uint8_t> header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // Bit depth 8, colour type RGB (2) or RGBA (6), deflate, adaptive filtering, no interlace.
    header.insert(header.end(), { 8, static_cast<std::uint8_t>(opaque ? 2 : 6), 0, 0, 0 });
    appendChunk(out, "IHDR", header);
    // The zlib stream: its header (deflate with a 32 KB window, the fastest level), the strips' deflate
    // data one after the other, and the Adler-32 of all the filtered rows.
    const std::array<std::uint8_t, 2> zlibHeader { 0x78, 0x01 };
    std::array<std::uint8_t, 4> zlibTrailer {};
    for (int i = 0; i < 4; ++i) {
        zlibTrailer[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(adler >> (24 - 8 * i));
    }
    appendChunk(out, "IDAT", zlibHeader);
    for (const auto& piece : pieces) {
        appendImageData(out, piece.compressed);
    }
    appendChunk(out, "IDAT", zlibTrailer);
    appendChunk(out, "IEND", {});
    return out;
}

}  // namespace platform::png_writer
