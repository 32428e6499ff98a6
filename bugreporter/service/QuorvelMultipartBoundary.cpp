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
// Whether `needle` starts at one of the places of `block` that `candidates` marks (bit n: place n).
__attribute__((noinline)) bool startsAtACandidate(const char* block,
                                                  std::uint64_t candidates,
                                                  std::string_view needle) {
    for (; candidates != 0; candidates &= candidates - 1) {
        const auto offset = static_cast<std::size_t>(__builtin_ctzll(candidates));
        if (std::memcmp(block + offset, needle.data(), needle.size()) == 0) {
            return true;
        }
    }
    return false;
}

// Looks at 64 starting places at once: only those where the first and the last byte of `needle`
// both match are compared in full. A video holds few such places, so the search reads at nearly
// the speed of a copy.
__attribute__((target("avx512f,avx512bw"))) bool containsWide(std::string_view haystack,
                                                              std::string_view needle) {
    const char* data = haystack.data();
    const std::size_t size = haystack.size();
    const std::size_t span = needle.size() - 1;
    const __m512i first = _mm512_set1_epi8(needle.front());
    const __m512i last = _mm512_set1_epi8(needle.back());
    std::size_t at = 0;
    for (; at + 64 + span <= size; at += 64) {
        const __mmask64 starts = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(data + at), first);
        const __mmask64 both =
            _mm512_mask_cmpeq_epi8_mask(starts, _mm512_loadu_si512(data + at + span), last);
        if (__builtin_expect(both != 0, 0) && startsAtACandidate(data + at, both, needle)) {
            return true;
        }
    }
    return ::memmem(data + at, size - at, needle.data(), needle.size()) != nullptr;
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
    if (wide && needle.size() >= 2) {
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
