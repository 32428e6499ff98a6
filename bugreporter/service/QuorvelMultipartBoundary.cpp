#include "bugreporter/service/QuorvelMultipartBoundary.h"

#include <string.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quorvel {

namespace {

static_assert(QuorvelMultipartBoundary::kFixed.size() == QuorvelMultipartBoundary::kLength);

#if defined(__x86_64__)
// Whether `needle` starts `back` bytes before one of the words of the block at `place` that `hits`
// marks (bit n: the word at place + 2n). A start before the haystack or too near its end holds none.
__attribute__((noinline)) bool startsBeforeAHit(std::string_view haystack,
                                                std::size_t place,
                                                std::uint32_t hits,
                                                std::size_t back,
                                                std::string_view needle) {
    for (; hits != 0; hits &= hits - 1) {
        const std::size_t word = place + 2 * static_cast<std::size_t>(__builtin_ctz(hits));
        if (word >= back && word - back + needle.size() <= haystack.size() &&
            std::memcmp(haystack.data() + word - back, needle.data(), needle.size()) == 0) {
            return true;
        }
    }
    return false;
}

// Two neighbouring bytes of `text` as one 16-bit word, the first in the low byte.
std::uint16_t wordAt(std::string_view text, std::size_t at) {
    return static_cast<std::uint16_t>(
        static_cast<unsigned char>(text[at]) |
        (static_cast<unsigned>(static_cast<unsigned char>(text[at + 1])) << 8u));
}

constexpr std::size_t kBlockBytes = 64;
// Blocks looked at together: one test for 512 bytes keeps the search at a fraction of a copy.
constexpr std::size_t kBlocksPerGroup = 8;
constexpr std::size_t kGroupBytes = kBlockBytes * kBlocksPerGroup;

// A needle of three bytes or more. Every place where it could start, past the first 64-byte aligned
// address `from`, is looked at through the 16-bit words at an even distance from `from`: a needle
// starting at s has its bytes k and k + 1 (k three before its end) in the word at s + k when that
// place is even, else its bytes k + 1 and k + 2 in the word at s + k + 1. A word equal to one of
// these two pairs leaves a zero in the word XOR the pair; the smallest word of a group keeps any
// zero, so one test covers a whole group, and only a group with a zero is looked at word by word
// (about one group in 128 of random bytes), and each place such a word points at compared in full.
__attribute__((target("avx512f,avx512bw"))) bool containsWide(std::string_view haystack,
                                                              std::string_view needle) {
    const char* data = haystack.data();
    const std::size_t size = haystack.size();
    const std::size_t length = needle.size();
    const std::size_t k = length - 3;
    const std::size_t from =
        (kBlockBytes - reinterpret_cast<std::uintptr_t>(data) % kBlockBytes) % kBlockBytes;
    if (size < from + kGroupBytes + length) {
        return ::memmem(data, size, needle.data(), length) != nullptr;
    }
    // The needles that start before `from`.
    if (::memmem(data, from + length - 1, needle.data(), length) != nullptr) {
        return true;
    }
    const __m512i first = _mm512_set1_epi16(static_cast<short>(wordAt(needle, k)));
    const __m512i second = _mm512_set1_epi16(static_cast<short>(wordAt(needle, k + 1)));
    std::size_t at = from;
    for (; at + kGroupBytes <= size; at += kGroupBytes) {
        __m512i smallest = _mm512_set1_epi16(-1);
#pragma GCC unroll 8
        for (std::size_t block = 0; block < kBlocksPerGroup; ++block) {
            const __m512i words = _mm512_load_si512(data + at + block * kBlockBytes);
            smallest = _mm512_min_epu16(
                smallest, _mm512_min_epu16(_mm512_xor_si512(words, first), _mm512_xor_si512(words, second)));
        }
        if (__builtin_expect(_mm512_testn_epi16_mask(smallest, smallest) == 0, 1)) {
            continue;
        }
        for (std::size_t block = 0; block < kBlocksPerGroup; ++block) {
            const std::size_t place = at + block * kBlockBytes;
            const __m512i words = _mm512_load_si512(data + place);
            if (startsBeforeAHit(haystack, place, _mm512_cmpeq_epi16_mask(words, first), k, needle) ||
                startsBeforeAHit(haystack, place, _mm512_cmpeq_epi16_mask(words, second), k + 1, needle)) {
                return true;
            }
        }
    }
    // The words looked at end at `at`: a needle starting at `at - k - 1` or later has its word past them.
    const std::size_t rest = at > k + 1 ? at - k - 1 : 0;
    return ::memmem(data + rest, size - rest, needle.data(), length) != nullptr;
}
#endif

}  // namespace

bool QuorvelMultipartBoundary::contains(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) {
        return true;
    }
    if (haystack.size() < needle.size()) {
        return false;
    }
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx512bw") != 0;
    if (wide && needle.size() >= 3) {
        return containsWide(haystack, needle);
    }
#endif
    // The C library's search skips through large contents with a shift table.
    return ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

namespace {

bool contentContains(const QuorvelPartRecord::Content& content, std::string_view boundary) {
    if (const auto* text = std::get_if<std::string>(&content)) {
        return QuorvelMultipartBoundary::contains(*text, boundary);
    }
    if (const auto* bytes = std::get_if<platform::Data>(&content)) {
        return QuorvelMultipartBoundary::contains(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), boundary);
    }
    if (const auto* json = std::get_if<platform::Json::Value>(&content); json && json->is_object()) {
        auto text = platform::Json::writePretty(*json);
        return text && QuorvelMultipartBoundary::contains(text.value(), boundary);
    }
    return false;
}

}  // namespace

bool QuorvelMultipartBoundary::occursIn(const QuorvelPartList& parts, std::string_view boundary) {
    const auto inText = [&](const std::optional<std::string>& text) {
        return text && QuorvelMultipartBoundary::contains(*text, boundary);
    };
    return std::any_of(parts.begin(), parts.end(), [&](const QuorvelPartRecord& part) {
        return inText(part.name) || inText(part.contentType) || inText(part.filename) ||
               contentContains(part.data, boundary);
    });
}

std::string QuorvelMultipartBoundary::random() {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;  // the kernel's random source
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string boundary(kPrefix);
    while (boundary.size() < kLength) {
        boundary += kAlphabet[pick(source)];
    }
    return boundary;
}

std::string QuorvelMultipartBoundary::choose(const QuorvelPartList& parts) {
    std::string boundary(kFixed);
    // 62^20 random boundaries: a content that holds the next one too is not a practical concern, but
    // the loop checks every candidate all the same.
    while (occursIn(parts, boundary)) {
        boundary = random();
    }
    return boundary;
}

}  // namespace quorvel
