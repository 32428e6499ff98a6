#include "platform/graphics/BilinearScaler.h"

#include <algorithm>
#include <climits>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMARO_BILINEAR_AVX2 1
#endif

namespace platform::bilinear_scaler {

namespace {

constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;  // the two weights of a side add up to this
constexpr int kFractionBits = 16;
constexpr int kChannels = 4;

// The seven-bit weight of the second neighbour at a 16.16 place (two's complement for places left of
// the picture, as the whole part is then negative too).
int weightAt(std::int64_t place) {
    return static_cast<int>((place >> (kFractionBits - kWeightBits)) & (kWeightOne - 1));
}

// The columns of the target, the same for every row: where each one's two neighbours lie in the
// blended row (`pairAt`: where the first neighbour's channels start; the second's follow) and their
// weights.
//
// A blended row holds a padding entry on each side: entry k blends source column k - 1, entry 0
// column 0 and entry width + 1 column width - 1. A place left of the picture then finds two copies of
// the first column, one right of it two copies of the last, as the padded edge wants.
struct Columns {
    std::vector<std::ptrdiff_t> pairAt;
    std::vector<std::uint16_t> secondWeight;
    int firstEntry { 0 };  // the blended entries any column reads, [firstEntry, lastEntry]
    int lastEntry { 0 };
};

Columns columnsFor(const Pixels& source, const Sampling& sampling, int width) {
    Columns columns;
    columns.pairAt.resize(static_cast<std::size_t>(width));
    columns.secondWeight.resize(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) {
        const std::int64_t place = sampling.firstX + static_cast<std::int64_t>(i) * sampling.stepX;
        const auto first =
            static_cast<int>(std::clamp<std::int64_t>(place >> kFractionBits, -1, source.width - 1));
        columns.pairAt[static_cast<std::size_t>(i)] = static_cast<std::ptrdiff_t>(first + 1) * kChannels;
        columns.secondWeight[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(weightAt(place));
    }
    columns.firstEntry = static_cast<int>(columns.pairAt.front() / kChannels);
    columns.lastEntry = static_cast<int>(columns.pairAt.back() / kChannels) + 1;
    return columns;
}

// The two source rows a target row blends and the second one's weight.
struct RowPair {
    const unsigned char* top { nullptr };
    const unsigned char* bottom { nullptr };
    int bottomWeight { 0 };
};

RowPair rowsFor(const Pixels& source, const Sampling& sampling, int row) {
    const std::int64_t place = sampling.firstY + static_cast<std::int64_t>(row) * sampling.stepY;
    const std::int64_t first = place >> kFractionBits;
    const auto top = static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(first, 0, source.height - 1));
    const auto bottom =
        static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(first + 1, 0, source.height - 1));
    const auto* base = reinterpret_cast<const unsigned char*>(source.data);
    return { base + top * source.stride, base + bottom * source.stride, weightAt(place) };
}

// The source column that blended entry `entry` holds.
int columnOfEntry(int entry, int sourceWidth) {
    return std::clamp(entry - 1, 0, sourceWidth - 1);
}

// Blends the entries [from, to] of a row (each channel top * (128 - w) + bottom * w, at most
// 255 * 128, so sixteen bits hold it).
void blendEntriesPlain(const RowPair& rows, int sourceWidth, int from, int to, std::uint16_t* blended) {
    const int topWeight = kWeightOne - rows.bottomWeight;
    for (int entry = from; entry <= to; ++entry) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(columnOfEntry(entry, sourceWidth)) * kChannels;
        for (int c = 0; c < kChannels; ++c) {
            blended[entry * kChannels + c] = static_cast<std::uint16_t>(
                rows.top[at + c] * topWeight + rows.bottom[at + c] * rows.bottomWeight);
        }
    }
}

// Target pixel `i` of a row from its two blended entries: across, then the sum's top eight bits.
std::uint32_t pixelAt(const Columns& columns, const std::uint16_t* blended, int i) {
    const std::uint16_t* first = blended + columns.pairAt[static_cast<std::size_t>(i)];
    const int secondWeight = columns.secondWeight[static_cast<std::size_t>(i)];
    const int firstWeight = kWeightOne - secondWeight;
    std::uint32_t pixel = 0;
    for (int c = 0; c < kChannels; ++c) {
        const std::uint32_t sum = first[c] * firstWeight + first[kChannels + c] * secondWeight;
        pixel |= (sum >> (2 * kWeightBits)) << (8 * c);
    }
    return pixel;
}

std::uint32_t* rowOf(std::uint32_t* target, std::ptrdiff_t stride, int row) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(target) + row * stride);
}

// One scaling: what it reads and writes, the columns' neighbours and weights, and the row of blended
// entries that each target row is made from.
struct Job {
    const Pixels& source;
    const Sampling& sampling;
    const Target& target;
    Columns columns;
    std::vector<std::uint16_t> blended;

    Job(const Pixels& source, const Sampling& sampling, const Target& target)
        : source(source),
          sampling(sampling),
          target(target),
          columns(columnsFor(source, sampling, target.width)),
          // Every entry up to the last one read (a register reads an entry and the next at once).
          blended(static_cast<std::size_t>(columns.lastEntry + 1) * kChannels) {}
};

void scaleWithPlainLoops(Job& job) {
    const Columns& columns = job.columns;
    std::uint16_t* blended = job.blended.data();
    const int width = job.target.width;
    for (int y = 0; y < job.target.height; ++y) {
        blendEntriesPlain(rowsFor(job.source, job.sampling, y), job.source.width, columns.firstEntry,
                          columns.lastEntry, blended);
        std::uint32_t* out = rowOf(job.target.data, job.target.stride, y);
        for (int i = 0; i < width; ++i) {
            out[i] = pixelAt(columns, blended, i);
        }
    }
}

#ifdef LUMARO_BILINEAR_AVX2

// Blends the entries [from, to]: the padding entries one at a time, the source columns between eight
// at a time. Both weights fit a signed byte unless the bottom one is zero (the top one is then 128:
// the top row shifted), so that one multiply-and-add of byte pairs (top, bottom) blends sixteen
// channels; its sums (at most 255 * 128) never saturate.
__attribute__((target("avx2"))) void blendEntriesAvx2(const RowPair& rows,
                                                      int sourceWidth,
                                                      int from,
                                                      int to,
                                                      std::uint16_t* blended) {
    const int inFrom = std::max(from, 1);
    const int inTo = std::min(to, sourceWidth);
    if (from < inFrom) {
        blendEntriesPlain(rows, sourceWidth, from, inFrom - 1, blended);
    }
    const auto weights = static_cast<short>((kWeightOne - rows.bottomWeight) | (rows.bottomWeight << 8));
    const __m256i weightPair = _mm256_set1_epi16(weights);
    int entry = inFrom;
    for (; entry + 7 <= inTo; entry += 8) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(entry - 1) * kChannels;
        auto* out = reinterpret_cast<__m256i*>(blended + static_cast<std::ptrdiff_t>(entry) * kChannels);
        const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.top + at));
        if (rows.bottomWeight == 0) {
            _mm256_storeu_si256(
                out, _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(top)), kWeightBits));
            _mm256_storeu_si256(
                out + 1,
                _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(top, 1)), kWeightBits));
            continue;
        }
        const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.bottom + at));
        // Columns 0 1 | 4 5 and 2 3 | 6 7 of the eight, in the two halves of each register.
        const __m256i first = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(top, bottom), weightPair);
        const __m256i second = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(top, bottom), weightPair);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(first, second, 0x31));
    }
    if (entry <= to) {
        blendEntriesPlain(rows, sourceWidth, entry, to, blended);
    }
}

// Each column's two weights as four (first, second) pairs of sixteen bits, one per channel, for
// _mm_madd_epi16 against the channels of its two entries laid in pairs.
std::vector<std::uint32_t> weightPairsFor(const Columns& columns) {
    std::vector<std::uint32_t> pairs(columns.secondWeight.size() * kChannels);
    for (std::size_t i = 0; i < columns.secondWeight.size(); ++i) {
        const std::uint32_t second = columns.secondWeight[i];
        const std::uint32_t pair = (kWeightOne - second) | (second << 16U);
        std::fill_n(pairs.begin() + static_cast<std::ptrdiff_t>(i * kChannels), kChannels, pair);
    }
    return pairs;
}

// Two target pixels, one in each half of the register: their entries' channels laid in pairs
// (first, second) and summed with their weights, thirty-two bits a channel, shifted to eight bits.
__attribute__((target("avx2"))) __m256i twoPixels(const std::uint16_t* blended,
                                                  const std::ptrdiff_t* pairAt,
                                                  const std::uint32_t* weightPairs,
                                                  __m256i interleave) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + pairAt[0]));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + pairAt[1]));
    const __m256i entries =
        _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), interleave);
    const __m256i sums =
        _mm256_madd_epi16(entries, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weightPairs)));
    return _mm256_srli_epi32(sums, 2 * kWeightBits);
}

__attribute__((target("avx2"))) void scaleWithAvx2(Job& job) {
    const Columns& columns = job.columns;
    std::uint16_t* blended = job.blended.data();
    const int width = job.target.width;
    const std::vector<std::uint32_t> weightPairs = weightPairsFor(columns);
    // Two entries' channels (a0 a1 a2 a3 b0 b1 b2 b3, sixteen bits each) as (a0 b0) (a1 b1) ...
    const __m256i interleave = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,  //
                                                0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    // After the two packs the pixels lie in the order 0 2 4 6 1 3 5 7.
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const std::ptrdiff_t* pairAt = columns.pairAt.data();
    constexpr std::ptrdiff_t kTwoColumns = std::ptrdiff_t { 2 } * kChannels;  // weight pairs of two columns
    for (int y = 0; y < job.target.height; ++y) {
        blendEntriesAvx2(rowsFor(job.source, job.sampling, y), job.source.width, columns.firstEntry,
                         columns.lastEntry, blended);
        std::uint32_t* out = rowOf(job.target.data, job.target.stride, y);
        int i = 0;
        for (; i + 8 <= width; i += 8) {
            const std::uint32_t* weights = weightPairs.data() + static_cast<std::ptrdiff_t>(i) * kChannels;
            const __m256i p01 = twoPixels(blended, pairAt + i, weights, interleave);
            const __m256i p23 = twoPixels(blended, pairAt + i + 2, weights + kTwoColumns, interleave);
            const __m256i p45 = twoPixels(blended, pairAt + i + 4, weights + 2 * kTwoColumns, interleave);
            const __m256i p67 = twoPixels(blended, pairAt + i + 6, weights + 3 * kTwoColumns, interleave);
            const __m256i packed =
                _mm256_packus_epi16(_mm256_packus_epi32(p01, p23), _mm256_packus_epi32(p45, p67));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm256_permutevar8x32_epi32(packed, inOrder));
        }
        for (; i < width; ++i) {
            out[i] = pixelAt(columns, blended, i);
        }
    }
}

bool processorHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

#endif

bool fitsFixedPoint(std::int64_t first, std::int32_t step, int count) {
    const std::int64_t last = first + static_cast<std::int64_t>(count - 1) * step;
    return last <= INT32_MAX;
}

}  // namespace

std::optional<Sampling> samplingOf(const pixman_transform_t& transform, int x, int y) {
    const auto& m = transform.matrix;
    if (m[0][1] != 0 || m[1][0] != 0 || m[2][0] != 0 || m[2][1] != 0 || m[2][2] != pixman_fixed_1) {
        return std::nullopt;
    }
    pixman_vector_t middle { { pixman_int_to_fixed(x) + pixman_fixed_1 / 2,
                               pixman_int_to_fixed(y) + pixman_fixed_1 / 2, pixman_fixed_1 } };
    if (!pixman_transform_point_3d(&transform, &middle)) {
        return std::nullopt;
    }
    return Sampling { middle.vector[0] - pixman_fixed_1 / 2, middle.vector[1] - pixman_fixed_1 / 2, m[0][0],
                      m[1][1] };
}

bool usesVectorInstructions() {
#ifdef LUMARO_BILINEAR_AVX2
    return processorHasAvx2();
#else
    return false;
#endif
}

bool covers(const Sampling& sampling, int width, int height) {
    return width > 0 && height > 0 && sampling.stepX > 0 && sampling.stepY > 0 &&
           fitsFixedPoint(sampling.firstX, sampling.stepX, width) &&
           fitsFixedPoint(sampling.firstY, sampling.stepY, height);
}

void scale(const Pixels& source, const Sampling& sampling, const Target& target) {
#ifdef LUMARO_BILINEAR_AVX2
    if (processorHasAvx2()) {
        Job job(source, sampling, target);
        scaleWithAvx2(job);
        return;
    }
#endif
    scalePlain(source, sampling, target);
}

void scalePlain(const Pixels& source, const Sampling& sampling, const Target& target) {
    Job job(source, sampling, target);
    scaleWithPlainLoops(job);
}

}  // namespace platform::bilinear_scaler
