/*
 * Tests takenByZlib, which decides whether zlib's inflater would accept a stream and produce
 * exactly a given number of bytes. Streams come from zlib itself at several levels and strategies,
 * or are written bit by bit with BitWriter to break one rule each. The broken rules include
 * reserved symbols, too many codes, absent or unassigned distance words, a distance before the
 * start, a preset dictionary, and a match farther back than the declared window. Each broken
 * stream is also run through zlib's uncompress and libdeflate, recording where libdeflate accepts
 * what zlib refuses.
 */
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/ZlibStreamCheck.h"
#include "tests/platform/graphics/ZlibTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Deflate's bit order: fields from their least significant bit, code words from their most.
class BitWriter {
public:
    // Writes the low `count` bits of `value`, least significant first. field(2, 2) writes 0 then
    // 1.
    void field(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            bit(value >> i & 1);
        }
    }
    // Writes Huffman words most significant bit first, as an inflater reads them. codeWord(2, 2)
    // writes 1 then 0.
    void codeWord(std::uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) {
            bit(code >> i & 1);
        }
    }
    // The fixed code's word for a literal/length symbol.
    void fixedSymbol(int symbol) {
        // Fixed code ranges: symbols 0-143 take 8-bit words from 0x30, 144-255 take 9-bit words
        // from 0x190, 256-279 take 7-bit words from 0, and 280-287 take 8-bit words from 0xc0. 'A'
        // (65) becomes 0x71 in 8 bits, and 285 becomes 0xc5.
        if (symbol < 144) {
            codeWord(0x30 + symbol, 8);
        } else if (symbol < 256) {
            codeWord(0x190 + symbol - 144, 9);
        } else if (symbol < 280) {
            codeWord(symbol - 256, 7);
        } else {
            codeWord(0xc0 + symbol - 280, 8);
        }
    }
    // A zlib stream around the blocks written, with the Adler-32 of `output`.
    Bytes zlib(const Bytes& output) const {
        // 0x78 0x9c marks deflate with a 32K window. As a 16-bit number it is 30876 = 31*996, the
        // multiple of 31 the header check requires.
        Bytes out { 0x78, 0x9c };
        out.insert(out.end(), m_bytes.begin(), m_bytes.end());
        // A partly filled last byte is flushed with its unused high bits zero.
        if (m_count > 0) {
            out.push_back(m_partial);
        }
        // The Adler-32 is taken over the expected output, not over the blocks, and is appended
        // most significant byte first.
        const auto check = adler32(adler32(0, nullptr, 0), output.data(), static_cast<uInt>(output.size()));
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(check >> shift));
        }
        return out;
    }

private:
    // Bits fill m_partial from bit 0 upward, and each eighth bit pushes the byte.
    void bit(std::uint32_t value) {
        m_partial = static_cast<std::uint8_t>(m_partial | value << m_count);
        if (++m_count == 8) {
            m_bytes.push_back(m_partial);
            m_partial = 0;
            m_count = 0;
        }
    }

    Bytes m_bytes;
    std::uint8_t m_partial { 0 };
    int m_count { 0 };
};

// The header of a final dynamic block: `literals` literal/length codes of which 'A', the end, and
// lengths 3 and 4 (symbols 257, 258) have 2-bit words, the given distance code lengths; the code
// lengths themselves take a complete code of 4-bit words for 0-15.
void dynamicHeader(BitWriter& bits, int literals, const std::vector<int>& distanceLengths) {
    // BFINAL = 1, then BTYPE = 2 for a dynamic block.
    bits.field(1, 1);
    bits.field(2, 2);
    bits.field(static_cast<std::uint32_t>(literals - 257), 5);
    bits.field(static_cast<std::uint32_t>(distanceLengths.size() - 1), 5);
    // HCLEN of 15 means all 19 code-length code lengths follow, in the fixed order below.
    bits.field(19 - 4, 4);
    const int order[] = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15 };
    for (int symbol : order) {
        // Sixteen symbols of length 4 form a complete code in which each of 0-15 has its own value
        // as its word. So codeWord(length, 4) below writes a code length directly.
        bits.field(symbol < 16 ? 4 : 0, 3);
    }
    for (int symbol = 0; symbol < literals; ++symbol) {
        const bool used = symbol == 'A' || symbol == 256 || symbol == 257 || symbol == 258;
        // Four symbols of length 2 make a complete code. In canonical order 'A' gets 00, 256 gets
        // 01, 257 gets 10 and 258 gets 11, which are the word constants below.
        bits.codeWord(used ? 2 : 0, 4);
    }
    for (int length : distanceLengths) {
        bits.codeWord(static_cast<std::uint32_t>(length), 4);
    }
}

// 'A' (word 00), end (01), length 3 (10), length 4 (11).
constexpr std::uint32_t wordA = 0;
constexpr std::uint32_t wordEnd = 1;
constexpr std::uint32_t wordLength3 = 2;

bool zlibTakes(const Bytes& stream, std::size_t size) {
    Bytes out(size + 1);
    // One spare byte lets output longer than `size` fit, so it fails the length comparison instead
    // of hiding in an exactly full buffer.
    uLongf length = out.size();
    return uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())) == Z_OK &&
           length == size;
}

// Whether the faster inflater takes the whole stream, making `size` bytes.
bool libdeflateTakes(const Bytes& stream, std::size_t size) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    Bytes out(size + 1);
    std::size_t used = 0;
    std::size_t written = 0;
    // Both the whole input must be consumed and exactly `size` bytes written, so trailing bytes or
    // a short output are refused.
    const bool taken = libdeflate_zlib_decompress_ex(decompressor, stream.data(), stream.size(), out.data(),
                                                     out.size(), &used, &written) == LIBDEFLATE_SUCCESS &&
                       used == stream.size() && written == size;
    libdeflate_free_decompressor(decompressor);
    return taken;
}

}  // namespace

TEST(ZlibStreamCheck, TakesWhatZlibWrites) {
    // 70000 bytes, longer than a 32K window, mixing slowly changing and cycling bytes so that each
    // level and strategy emits both matches and literals.
    Bytes raw(70000);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<std::uint8_t>((i % 3 == 0 ? i / 7 : i % 251) ^ (i >> 12));
    }
    struct Case {
        int level;
        int strategy;
    };
    const Case cases[] = { { 0, Z_DEFAULT_STRATEGY }, { 1, Z_DEFAULT_STRATEGY },
                           { 9, Z_DEFAULT_STRATEGY }, { 6, Z_FIXED },
                           { 6, Z_HUFFMAN_ONLY },     { 6, Z_RLE } };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", strategy " + std::to_string(c.strategy));
        const Bytes stream = graphics_test::zlibStream(raw, c.level, 15, c.strategy);
        EXPECT_TRUE(platform::zlib_stream_check::takenByZlib(stream, raw.size()));
        EXPECT_FALSE(platform::zlib_stream_check::takenByZlib(stream, raw.size() - 1))
            << "more output than asked";
        EXPECT_FALSE(platform::zlib_stream_check::takenByZlib(stream, raw.size() + 1))
            << "less output than asked";
        // Half the stream stops inside the blocks or before the Adler-32, so it must be refused.
        EXPECT_FALSE(
            platform::zlib_stream_check::takenByZlib(std::span(stream).first(stream.size() / 2), raw.size()))
            << "cut short";
    }
}

// Streams zlib refuses, most of which libdeflate takes: each is refused here, asked for the size of
// output its blocks make.
TEST(ZlibStreamCheck, RefusesWhatZlibRefuses) {
    struct Case {
        const char* name;
        Bytes stream;
        std::size_t size;
        bool libdeflateTakes = true;
    };
    std::vector<Case> cases;
    {
        // Fixed codes: 'A', then 258-byte matches at distance 1, then a reserved distance symbol.
        BitWriter bits;
        // BFINAL = 1, then BTYPE = 1 for the fixed code.
        bits.field(1, 1);
        bits.field(1, 2);
        bits.fixedSymbol('A');
        std::size_t produced = 1;
        while (produced < 50000) {
            // Symbol 285 is a 258-byte length, and the 5-bit distance word 0 is distance 1, so
            // each pass repeats 'A' 258 times. The loop stops at 1 + 194*258 = 50053 bytes.
            bits.fixedSymbol(285);
            bits.codeWord(0, 5);
            produced += 258;
        }
        // Each copy of the writer shares the long valid prefix, so the fault comes only after many
        // output bytes.
        BitWriter reservedDistance = bits;
        reservedDistance.fixedSymbol(257 + 0);
        reservedDistance.codeWord(30, 5);
        reservedDistance.field(0, 13);  // libdeflate reads the symbol as the last defined one
        reservedDistance.fixedSymbol(256);
        // The size asked is what a 3-byte match would add, had the distance been accepted.
        cases.push_back(
            { "distance symbol 30", reservedDistance.zlib(Bytes(produced + 3, 'A')), produced + 3 });
        BitWriter reservedLength = bits;
        // Length symbol 286 is reserved. The size asked treats it as another 258-byte match at
        // distance 1.
        reservedLength.fixedSymbol(286);
        reservedLength.codeWord(0, 5);
        reservedLength.fixedSymbol(256);
        cases.push_back(
            { "length symbol 286", reservedLength.zlib(Bytes(produced + 258, 'A')), produced + 258 });
    }
    // Writes 'A', a length-3 match using the given distance word, then the end code. Only distance
    // 1 would give the 4 bytes of output asked for.
    const auto aThenMatch = [](int literals, const std::vector<int>& distanceLengths,
                               std::uint32_t distanceWord, int distanceWordLength) {
        BitWriter bits;
        dynamicHeader(bits, literals, distanceLengths);
        bits.codeWord(wordA, 2);
        bits.codeWord(wordLength3, 2);
        bits.codeWord(distanceWord, distanceWordLength);
        bits.codeWord(wordEnd, 2);
        return bits.zlib(Bytes(4, 'A'));
    };
    // At most 286 literal/length codes are allowed, so 287 must be refused even though the block
    // is otherwise sound.
    cases.push_back({ "287 literal/length codes", aThenMatch(287, { 1, 1 }, 0, 1), 4 });
    std::vector<int> thirtyOneDistances(31, 0);
    thirtyOneDistances[0] = thirtyOneDistances[1] = 1;
    // At most 30 distance codes are allowed, so 31 must be refused.
    cases.push_back({ "31 distance codes", aThenMatch(259, thirtyOneDistances, 0, 1), 4 });
    // A single distance length of 0 defines no distance codes, yet a match follows.
    cases.push_back({ "a match with no distance code", aThenMatch(259, { 0 }, 0, 1), 4 });
    // One distance code of length 1 takes word 0 only, and the match uses word 1.
    cases.push_back({ "the unassigned word of a one-word distance code", aThenMatch(259, { 1 }, 1, 1), 4 });
    // With lengths {0, 1, 1}, word 0 is distance code 1, that is distance 2. Only one byte has
    // been written by then, so libdeflate refuses it as well.
    cases.push_back({ "a distance before the start", aThenMatch(259, { 0, 1, 1 }, 0, 1), 4, false });
    {
        BitWriter bits;
        dynamicHeader(bits, 259, { 1, 1 });
        bits.codeWord(wordA, 2);
        bits.codeWord(wordEnd, 2);
        Bytes stream = bits.zlib(Bytes(1, 'A'));
        // The flag of a preset dictionary, with the header's check made right.
        stream[1] = static_cast<std::uint8_t>(0x20 + (31 - (stream[0] << 8 | 0x20) % 31) % 31);
        cases.push_back({ "preset dictionary", stream, 1, false });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(platform::zlib_stream_check::takenByZlib(c.stream, c.size));
        EXPECT_FALSE(zlibTakes(c.stream, c.size));
        EXPECT_EQ(libdeflateTakes(c.stream, c.size), c.libdeflateTakes);
    }
}

TEST(ZlibStreamCheck, TakesItsOwnBlocksWhereTheyAreValid) {
    BitWriter bits;
    // 286 is the largest allowed literal/length count. 'A', 'A', then length 3 at distance 2
    // copies A, A and the overlapping A, giving five bytes.
    dynamicHeader(bits, 286, { 1, 1 });
    bits.codeWord(wordA, 2);
    bits.codeWord(wordA, 2);
    bits.codeWord(wordLength3, 2);
    bits.codeWord(1, 1);  // distance 2
    bits.codeWord(wordEnd, 2);
    const Bytes stream = bits.zlib(Bytes(5, 'A'));
    EXPECT_TRUE(zlibTakes(stream, 5));
    EXPECT_TRUE(platform::zlib_stream_check::takenByZlib(stream, 5));
}

TEST(ZlibStreamCheck, RefusesMatchesPastTheDeclaredWindow) {
    Bytes raw(5000);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Multiplicative hashing scatters the bytes so that the first 5000 hold few matches.
        raw[i] = static_cast<std::uint8_t>(i * 2654435761U >> 24);
    }
    raw.insert(raw.end(), raw.begin(), raw.begin() + 600);  // a match 5000 bytes back
    Bytes stream = graphics_test::zlibStream(raw, 9);
    ASSERT_TRUE(platform::zlib_stream_check::takenByZlib(stream, raw.size()));
    // The same blocks, the header declaring a 512-byte window.
    stream[0] = 0x18;
    stream[1] = static_cast<std::uint8_t>((stream[1] & 0xe0) +
                                          (31 - (stream[0] << 8 | (stream[1] & 0xe0)) % 31) % 31);
    // The match 5000 bytes back lies beyond the declared 512-byte window, so the same blocks are
    // now refused.
    EXPECT_FALSE(platform::zlib_stream_check::takenByZlib(stream, raw.size()));
}
