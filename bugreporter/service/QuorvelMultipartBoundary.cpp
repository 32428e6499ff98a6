#include "bugreporter/service/QuorvelMultipartBoundary.h"

#include <string.h>

#include <algorithm>
#include <random>

namespace quorvel {

namespace {

static_assert(QuorvelMultipartBoundary::kFixed.size() == QuorvelMultipartBoundary::kLength);

bool contains(std::string_view haystack, std::string_view needle) {
    if (haystack.size() < needle.size()) {
        return false;
    }
    // The C library's search skips through large contents (a video) with a shift table.
    return ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

bool contentContains(const QuorvelPartRecord::Content& content, std::string_view boundary) {
    if (const auto* text = std::get_if<std::string>(&content)) {
        return contains(*text, boundary);
    }
    if (const auto* bytes = std::get_if<platform::Data>(&content)) {
        return contains(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                        boundary);
    }
    if (const auto* json = std::get_if<platform::Json::Value>(&content); json && json->is_object()) {
        auto text = platform::Json::writePretty(*json);
        return text && contains(text.value(), boundary);
    }
    return false;
}

}  // namespace

bool QuorvelMultipartBoundary::occursIn(const QuorvelPartList& parts, std::string_view boundary) {
    const auto inText = [&](const std::optional<std::string>& text) {
        return text && contains(*text, boundary);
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
