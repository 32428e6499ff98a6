/*
 * Checks, without producing any output, whether a zlib stream inflates to exactly `size` bytes.
 * takenByZlib validates the two-byte header and hands the deflate data to a StreamWalker. The
 * walker reads blocks through a BitReader and builds PrefixCode tables for fixed and dynamic
 * blocks. It only counts the bytes each literal, copy or stored block would produce. Each copy may
 * reach back no further than what has been produced and the header's window, and produce refuses
 * to pass `size`. The walk stops after the final block without reading the bytes after it.
 */
#include "platform/graphics/ZlibStreamCheck.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

namespace platform::zlib_stream_check {

namespace {

constexpr int maximumCodeLength = 15;
// Codes of up to 11 bits decode with one table lookup; longer ones take the bit-by-bit path.
constexpr int tableBits = 11;
constexpr std::size_t lengthCodes = 286;  // zlib's limit on the codes a block declares
constexpr std::size_t distanceCodes = 30;
constexpr std::uint16_t endOfBlock = 256;

// Lengths for symbols 257 to 285. Symbol 266 is index 9: base 13 plus 1 extra bit, so 13 or 14.
// Symbol 285 is exactly 258.
constexpr std::array<std::uint16_t, 29> lengthBase { 3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                     15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                     67, 83, 99, 115, 131, 163, 195, 227, 258 };
constexpr std::array<std::uint8_t, 29> lengthExtra { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
// Distances by symbol: symbol 4 is base 5 plus 1 extra bit, so 5 or 6.
constexpr std::array<std::uint16_t, 30> distanceBase { 1,    2,    3,    4,     5,     7,    9,    13,
                                                       17,   25,   33,   49,    65,    97,   129,  193,
                                                       257,  385,  513,  769,   1025,  1537, 2049, 3073,
                                                       4097, 6145, 8193, 12289, 16385, 24577 };
constexpr std::array<std::uint8_t, 30> distanceExtra { 0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13 };
// The order in which a dynamic block gives the code-length code's lengths.
constexpr std::array<std::uint8_t, 19> codeLengthOrder { 16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                         11, 4,  12, 3, 13, 2, 14, 1, 15 };

// Bits from the least significant of each byte on; past the end, reads fail.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // Refills only when short. With 8 or more bytes left, it loads a little-endian word and keeps
    // as many whole bytes as fit below 64 bits: 7 when the buffer is empty, 6 when 10 bits remain.
    // Near the end it tops up byte by byte. Bits already buffered stay when it returns false.
    bool has(int count) {
        if (m_count < count && m_bytes.size() - m_offset >= sizeof(std::uint64_t)) {
            // Whole bytes up to 56 bits at once.
            std::uint64_t word = 0;
            std::memcpy(&word, m_bytes.data() + m_offset, sizeof word);
            if constexpr (std::endian::native == std::endian::big) {
                word = __builtin_bswap64(word);
            }
            const int taken = (63 - m_count) / 8;
            m_buffer |= (word & ((1ULL << (taken * 8)) - 1)) << m_count;
            m_offset += static_cast<std::size_t>(taken);
            m_count += taken * 8;
        }
        while (m_count < count) {
            if (m_offset == m_bytes.size()) {
                return false;
            }
            m_buffer |= std::uint64_t { m_bytes[m_offset++] } << m_count;
            m_count += 8;
        }
        return true;
    }
    // The next `count` bits, with the first bit read lowest; the caller must have had has(count)
    // succeed.
    std::uint32_t peek(int count) const {
        return static_cast<std::uint32_t>(m_buffer & ((1ULL << count) - 1));
    }
    void drop(int count) {
        m_buffer >>= count;
        m_count -= count;
    }
    std::optional<std::uint32_t> take(int count) {
        if (!has(count)) {
            return std::nullopt;
        }
        const std::uint32_t value = peek(count);
        drop(count);
        return value;
    }
    // The bits left in the current byte are skipped (as before a stored block).
    void alignToByte() { drop(m_count % 8); }
    // Whole bytes, once aligned.
    bool skipBytes(std::size_t count) {
        // Bytes already in the buffer are skipped first, then the offset moves. After alignToByte
        // the buffer holds whole bytes, so it ends empty when more bytes are skipped than it
        // holds.
        while (count > 0 && m_count >= 8) {
            drop(8);
            --count;
        }
        if (count > m_bytes.size() - m_offset) {
            return false;
        }
        m_offset += count;
        return true;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset { 0 };
    std::uint64_t m_buffer { 0 };
    int m_count { 0 };
};

// A canonical prefix code as zlib builds it: complete, or a single code one bit long, or (for
// distances) empty; a code word it leaves unassigned decodes to nothing.
class PrefixCode {
public:
    // False where zlib refuses the lengths; `allowIncomplete` for the codes of a block's literals and
    // distances (a single code one bit long, or none), not for the code of the code lengths.
    bool build(std::span<const std::uint8_t> lengths, bool allowIncomplete) {
        // Zero lengths are counted and then cleared, since they mark unused symbols.
        m_counts.fill(0);
        for (const std::uint8_t length : lengths) {
            ++m_counts[length];
        }
        m_counts[0] = 0;
        int longest = maximumCodeLength;
        while (longest > 0 && m_counts[static_cast<std::size_t>(longest)] == 0) {
            --longest;
        }
        // Kraft check: start with one empty code and double the free slots at each length,
        // subtracting the codes used. Lengths {1,1} leave 0 slots, a complete code. {1,2} leave
        // slots free, an incomplete code. {1,1,1} go below 0.
        int left = 1;
        for (int length = 1; length <= maximumCodeLength; ++length) {
            left = left * 2 - m_counts[static_cast<std::size_t>(length)];
            if (left < 0) {
                return false;  // over-subscribed
            }
        }
        // A code with no lengths at all is accepted only when incompleteness is allowed. An
        // incomplete code is accepted only if its single code is 1 bit long.
        if (longest == 0) {
            if (!allowIncomplete) {
                return false;
            }
        } else if (left > 0 && (!allowIncomplete || longest != 1)) {
            return false;
        }
        // Symbols by length, then by value; the first code of each length.
        std::array<int, maximumCodeLength + 2> offsets {};
        for (std::size_t length = 1; length <= maximumCodeLength; ++length) {
            offsets[length + 1] = offsets[length] + m_counts[length];
        }
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            if (lengths[symbol] != 0) {
                m_symbols[static_cast<std::size_t>(offsets[lengths[symbol]]++)] =
                    static_cast<std::uint16_t>(symbol);
            }
        }
        // Each code of up to 11 bits is bit-reversed, since peek puts the first bit read lowest
        // while a canonical code's first bit is its highest. It is then repeated every 2^length
        // entries, so any bits that follow hit the same entry, which holds symbol << 4 | length. A
        // 2-bit code 01 lands at 2, 6, 10 and so on.
        m_table.fill(unassigned);
        int code = 0;
        int index = 0;
        for (int length = 1; length <= tableBits; ++length) {
            for (int n = 0; n < m_counts[static_cast<std::size_t>(length)]; ++n, ++code, ++index) {
                const std::uint32_t reversed = reverse(static_cast<std::uint32_t>(code), length);
                for (std::uint32_t fill = reversed; fill < m_table.size(); fill += 1U << length) {
                    m_table[fill] = static_cast<std::uint32_t>(m_symbols[static_cast<std::size_t>(index)])
                                        << 4 |
                                    static_cast<std::uint32_t>(length);
                }
            }
            // Canonical codes: each length starts at the previous length's last code plus one,
            // doubled.
            code <<= 1;
        }
        return true;
    }

    // The next symbol, or nothing for an unassigned code word or the end of the stream.
    std::optional<std::uint16_t> decode(BitReader& bits) const {
        // The fast path peeks 11 bits. An unassigned entry (a longer or unused code word), or
        // fewer than 11 bits left, restarts from the first bit in the canonical walk below.
        if (bits.has(tableBits)) {
            const std::uint32_t entry = m_table[bits.peek(tableBits)];
            if (entry != unassigned) {
                bits.drop(static_cast<int>(entry & 0xf));
                return static_cast<std::uint16_t>(entry >> 4);
            }
        }
        // Longer code words (and the last bits of the stream) one bit at a time.
        int code = 0;
        int first = 0;
        int index = 0;
        for (int length = 1; length <= maximumCodeLength; ++length) {
            const std::optional<std::uint32_t> bit = bits.take(1);
            if (!bit) {
                return std::nullopt;
            }
            code |= static_cast<int>(*bit);
            const int count = m_counts[static_cast<std::size_t>(length)];
            // code - first below count means the code is one of this length's codes, numbered from
            // first. Otherwise the next length's first code is (first + count) doubled.
            if (code - count < first) {
                const int position = index + (code - first);
                return m_symbols[static_cast<std::size_t>(position)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return std::nullopt;
    }

private:
    static constexpr std::uint32_t unassigned = 0xffffffff;

    // Reverses the low `length` bits: 011 of length 3 becomes 110.
    static std::uint32_t reverse(std::uint32_t code, int length) {
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) {
            reversed = reversed << 1 | (code >> i & 1);
        }
        return reversed;
    }

    std::array<int, maximumCodeLength + 1> m_counts {};
    std::array<std::uint16_t, 288> m_symbols {};
    std::array<std::uint32_t, 1U << tableBits> m_table {};
};

class StreamWalker {
public:
    StreamWalker(std::span<const std::uint8_t> deflate, std::size_t size, std::size_t window)
        : m_bits(deflate), m_size(size), m_window(window) {}

    // Each block header is 3 bits: the lowest marks the final block and the next two give the
    // type, with type 3 refused. Success needs exactly `size` bytes after the final block.
    bool walk() {
        bool final = false;
        while (!final) {
            const std::optional<std::uint32_t> header = m_bits.take(3);
            if (!header) {
                return false;
            }
            final = (*header & 1) != 0;
            const std::uint32_t type = *header >> 1;
            const bool walked = type == 0   ? storedBlock()
                                : type == 1 ? fixedCodes() && codedBlock()
                                : type == 2 ? dynamicCodes() && codedBlock()
                                            : false;
            if (!walked) {
                return false;
            }
        }
        return m_produced == m_size;
    }

private:
    // LEN and its ones' complement follow the alignment: LEN 0x0005 needs 0xfffa. The count is
    // checked against `size` before the bytes are skipped.
    bool storedBlock() {
        m_bits.alignToByte();
        const std::optional<std::uint32_t> length = m_bits.take(16);
        const std::optional<std::uint32_t> complement = m_bits.take(16);
        return length && complement && (*length ^ 0xffff) == *complement && produce(*length) &&
               m_bits.skipBytes(*length);
    }

    // Fixed block lengths: symbols 0-143 get 8 bits, 144-255 get 9, 256-279 get 7, 280-287 get 8,
    // and all 32 distances get 5. Both codes are complete. Symbols 286 and 287 and distances 30
    // and 31 are refused only when a block uses them.
    bool fixedCodes() {
        std::array<std::uint8_t, 288> lengths {};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        std::array<std::uint8_t, 32> distances {};
        distances.fill(5);
        return m_literals.build(lengths, false) && m_distances.build(distances, false);
    }

    // The counts come as 5, 5 and 4 bits with offsets 257, 1 and 4, so at most 288, 32 and 19. The
    // first two are then capped at 286 and 30.
    bool dynamicCodes() {
        const std::optional<std::uint32_t> literalCount = m_bits.take(5);
        const std::optional<std::uint32_t> distanceCount = m_bits.take(5);
        const std::optional<std::uint32_t> lengthCount = m_bits.take(4);
        if (!literalCount || !distanceCount || !lengthCount) {
            return false;
        }
        const std::size_t literals = *literalCount + 257;
        const std::size_t distances = *distanceCount + 1;
        if (literals > lengthCodes || distances > distanceCodes) {
            return false;
        }
        std::array<std::uint8_t, 19> codeLengths {};
        for (std::size_t i = 0; i < *lengthCount + 4; ++i) {
            const std::optional<std::uint32_t> length = m_bits.take(3);
            if (!length) {
                return false;
            }
            codeLengths[codeLengthOrder[i]] = static_cast<std::uint8_t>(*length);
        }
        PrefixCode lengthCode;
        if (!lengthCode.build(codeLengths, false)) {
            return false;
        }
        std::array<std::uint8_t, lengthCodes + distanceCodes> lengths {};
        std::size_t have = 0;
        // Literal and distance lengths form one sequence, so a repeat may run across from one into
        // the other.
        while (have < literals + distances) {
            const std::optional<std::uint16_t> symbol = lengthCode.decode(m_bits);
            if (!symbol) {
                return false;
            }
            if (*symbol < 16) {
                lengths[have++] = static_cast<std::uint8_t>(*symbol);
                continue;
            }
            // 16 repeats the last length 3-6 times, 17 a zero 3-10 times, 18 a zero 11-138 times.
            if (*symbol == 16 && have == 0) {
                return false;
            }
            const std::uint8_t repeated = *symbol == 16 ? lengths[have - 1] : 0;
            const int extraBits = *symbol == 16 ? 2 : *symbol == 17 ? 3 : 7;
            const std::optional<std::uint32_t> extra = m_bits.take(extraBits);
            if (!extra) {
                return false;
            }
            // Symbol 18 with extra 127 gives 138 zeros; symbol 16 with extra 0 repeats the last
            // length 3 times.
            const std::size_t times = *extra + (*symbol == 18 ? 11 : 3);
            if (have + times > literals + distances) {
                return false;
            }
            std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(have), times, repeated);
            have += times;
        }
        // A literal code without an end-of-block code could never finish the block.
        if (lengths[endOfBlock] == 0) {
            return false;
        }
        return m_literals.build(std::span(lengths).first(literals), true) &&
               m_distances.build(std::span(lengths).subspan(literals, distances), true);
    }

    // Literals produce one byte, 256 ends the block, and 257-285 start a length and distance pair;
    // anything from 286 on is refused.
    bool codedBlock() {
        while (true) {
            const std::optional<std::uint16_t> symbol = m_literals.decode(m_bits);
            if (!symbol || *symbol >= lengthCodes) {
                return false;
            }
            if (*symbol < endOfBlock) {
                if (!produce(1)) {
                    return false;
                }
                continue;
            }
            if (*symbol == endOfBlock) {
                return true;
            }
            const std::size_t lengthIndex = *symbol - 257U;
            const std::optional<std::uint32_t> lengthExtraBits = m_bits.take(lengthExtra[lengthIndex]);
            const std::optional<std::uint16_t> distanceSymbol = m_distances.decode(m_bits);
            if (!lengthExtraBits || !distanceSymbol || *distanceSymbol >= distanceCodes) {
                return false;
            }
            const std::optional<std::uint32_t> distanceExtraBits =
                m_bits.take(distanceExtra[*distanceSymbol]);
            if (!distanceExtraBits) {
                return false;
            }
            const std::size_t distance = distanceBase[*distanceSymbol] + *distanceExtraBits;
            // A copy may not reach before the first produced byte or beyond the window. With a
            // window of 32768, distance 40000 fails even after 40000 bytes.
            if (distance > m_produced || distance > m_window ||
                !produce(lengthBase[lengthIndex] + *lengthExtraBits)) {
                return false;
            }
        }
    }

    // Compared against what is left, so no sum overflows and m_produced never passes m_size.
    bool produce(std::size_t count) {
        if (count > m_size - m_produced) {
            return false;
        }
        m_produced += count;
        return true;
    }

    BitReader m_bits;
    std::size_t m_size;
    std::size_t m_window;
    std::size_t m_produced { 0 };
    PrefixCode m_literals;
    PrefixCode m_distances;
};

}  // namespace

// The first header byte holds the method in its low nibble and the window exponent minus 8 above
// it. The second byte must have the preset-dictionary bit clear. Read big-endian, the pair must
// divide by 31. For example, 0x78 0x01 passes: method 8, window 2^15, and 0x7801 = 31 x 991.
bool takenByZlib(std::span<const std::uint8_t> stream, std::size_t size) {
    if (stream.size() < 2) {
        return false;
    }
    // Method 8, a window of at most 32 KiB, no preset dictionary, the header's check.
    const std::uint32_t method = stream[0] & 0xf;
    const std::uint32_t windowBits = (stream[0] >> 4) + 8;
    if (method != 8 || windowBits > 15 || (stream[1] & 0x20) != 0 || (stream[0] << 8 | stream[1]) % 31 != 0) {
        return false;
    }
    // The deflate data starts after the header and is checked against a window of 2^windowBits
    // bytes.
    return StreamWalker(stream.subspan(2), size, std::size_t { 1 } << windowBits).walk();
}

}  // namespace platform::zlib_stream_check
