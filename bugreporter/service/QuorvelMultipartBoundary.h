#pragma once

#include <string>
#include <string_view>

#include "bugreporter/service/QuorvelPartRecord.h"

namespace quorvel {

// The boundary that separates the sections of a multipart body: 28 characters, "Quorvel_" and 20
// letters or digits. A boundary that occurs inside a section would end that section early and let
// the section's text pose as further form fields, so each body gets one that occurs in none of its
// parts: the fixed boundary when it can, else a fresh random one.
class QuorvelMultipartBoundary {
public:
    static constexpr std::size_t kLength = 28;
    static constexpr std::string_view kPrefix = "Quorvel_";
    // The boundary of every body whose parts do not contain it.
    static constexpr std::string_view kFixed = "Quorvel_FormBoundary7hT2kQ9x";

    // A boundary that occurs in no member (name, content type, file name, content) of `parts`.
    static std::string choose(const QuorvelPartList& parts);
    // Whether `boundary` occurs in a member of `parts`.
    static bool occursIn(const QuorvelPartList& parts, std::string_view boundary);
    // Whether `needle` occurs in `haystack`; reads a large haystack at nearly the speed of a copy.
    static bool contains(std::string_view haystack, std::string_view needle);
    // "Quorvel_" and 20 letters or digits from the kernel's random source.
    static std::string random();

    QuorvelMultipartBoundary() = delete;
};

}  // namespace quorvel
