#include "platform/graphics/Adler32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include <immintrin.h>

namespace platform::adler32 {

namespace {

constexpr std::uint32_t kModulus = 65521;
// The most bytes a block may hold before its 32-bit sums must be reduced: zlib's own bound, rounded
// down to whole vectors.
constexpr std::size_t kBlockBytes = std::size_t { 5552 } / 32 * 32;

// Sums of the eight 32-bit lanes.
__attribute__((target("avx2"))) std::uint64_t laneSum(__m256i lanes) {
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    const __m128i quarter = _mm_add_epi32(half, _mm_unpackhi_epi64(half, half));
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_cvtsi128_si32(quarter))) +
           static_cast<std::uint32_t>(_mm_extract_epi32(quarter, 1));
}

// Whole 32-byte vectors, a block at a time: for a block of n bytes b[0..n) after sums (s1, s2),
// s1 grows by the sum of the bytes and s2 by n * s1 plus the sum of (n - i) * b[i].
__attribute__((target("avx2"))) std::uint32_t updateWide(std::uint32_t adler,
                                                         const std::uint8_t* bytes,
                                                         std::size_t length) {
    std::uint64_t s1 = adler & 0xffff;
    std::uint64_t s2 = adler >> 16;
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                             16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    while (length >= 32) {
        const std::size_t blockBytes = std::min(length, kBlockBytes) / 32 * 32;
        __m256i byteSums = _mm256_setzero_si256();     // the bytes' sum so far, in four 64-bit lanes
        __m256i earlierSums = _mm256_setzero_si256();  // the sum of byteSums before each vector
        __m256i weighted = _mm256_setzero_si256();     // each vector's sum of (32 - j) * b[j]
        for (std::size_t at = 0; at < blockBytes; at += 32) {
            const __m256i vector = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
            earlierSums = _mm256_add_epi32(earlierSums, byteSums);
            byteSums = _mm256_add_epi32(byteSums, _mm256_sad_epu8(vector, _mm256_setzero_si256()));
            weighted =
                _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(vector, weights), ones));
        }
        s2 += s1 * blockBytes + 32 * laneSum(earlierSums) + laneSum(weighted);
        s1 += laneSum(byteSums);
        s1 %= kModulus;
        s2 %= kModulus;
        bytes += blockBytes;
        length -= blockBytes;
    }
    auto rest = static_cast<std::uint32_t>(s2 << 16 | s1);
    return length == 0 ? rest : static_cast<std::uint32_t>(::adler32(rest, bytes, static_cast<uInt>(length)));
}

}  // namespace

std::uint32_t update(std::uint32_t adler, const std::uint8_t* bytes, std::size_t length) {
    static const bool wide = __builtin_cpu_supports("avx2") != 0;
    if (wide) {
        return updateWide(adler, bytes, length);
    }
    while (length > 0) {
        const std::size_t piece = std::min<std::size_t>(length, std::numeric_limits<uInt>::max());
        adler = static_cast<std::uint32_t>(::adler32(adler, bytes, static_cast<uInt>(piece)));
        bytes += piece;
        length -= piece;
    }
    return adler;
}

}  // namespace platform::adler32
