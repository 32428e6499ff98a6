#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/foundation/Processors.h"
#include "platform/graphics/ZlibStreamCheck.h"
#include "platform/graphics/ZlibStreamVerdict.h"
#include "tests/platform/graphics/ZlibTestSupport.h"

using platform::ZlibStreamVerdict;

namespace {

constexpr std::size_t kKilobyte = 1024;

// Bytes that deflate cannot shrink much, so that the stream is about as long as they are.
std::vector<std::uint8_t> noise(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    std::uint32_t seed = 2024;
    for (auto& byte : bytes) {
        seed = seed * 1664525 + 1013904223;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

struct Case {
    const char* name;
    std::size_t rawLength;
    std::size_t sizeAskedExtra;  // a size the blocks do not make: refused
};

class ZlibStreamVerdictCases : public ::testing::TestWithParam<Case> {};

// Beside the caller or on its own thread, the verdict is the check's.
TEST_P(ZlibStreamVerdictCases, GivesTheChecksVerdict) {
    const Case& c = GetParam();
    const auto raw = noise(c.rawLength);
    const auto stream = graphics_test::zlibStream(raw);
    const std::size_t size = raw.size() + c.sizeAskedExtra;
    ZlibStreamVerdict verdict(stream, size);
    EXPECT_EQ(verdict.startedAside(),
              stream.size() >= ZlibStreamVerdict::checkedAsideFrom && platform::usableProcessors() > 1);
    const bool expected = platform::zlib_stream_check::takenByZlib(stream, size);
    EXPECT_EQ(verdict.taken(), expected);
    EXPECT_EQ(verdict.taken(), expected) << "asked again";
    EXPECT_EQ(expected, c.sizeAskedExtra == 0);
}

INSTANTIATE_TEST_SUITE_P(Streams,
                         ZlibStreamVerdictCases,
                         ::testing::Values(Case { "small", 1024, 0 },
                                           Case { "large", 64 * kKilobyte, 0 },
                                           Case { "largeOfAnotherSize", 64 * kKilobyte, 1 }),
                         [](const auto& info) { return std::string(info.param.name); });

// A verdict nobody asked for is still reached before the object goes, so that the stream may go with it
// (the address sanitizer would see a check that read it later).
TEST(ZlibStreamVerdict, TheStreamMayGoWithTheObject) {
    for (int round = 0; round < 20; ++round) {
        auto stream =
            std::make_unique<std::vector<std::uint8_t>>(graphics_test::zlibStream(noise(48 * kKilobyte)));
        { ZlibStreamVerdict unasked(*stream, 48 * kKilobyte); }
        stream.reset();
    }
}

// Several callers at once, each with its own stream.
TEST(ZlibStreamVerdict, CallersOnSeveralThreadsEachGetTheirOwnVerdict) {
    const auto good = graphics_test::zlibStream(noise(40 * kKilobyte));
    std::vector<std::thread> callers;
    std::vector<int> answers(8, -1);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        callers.emplace_back([&, i] {
            ZlibStreamVerdict verdict(good, 40 * kKilobyte + i % 2);
            answers[i] = verdict.taken() ? 1 : 0;
        });
    }
    for (auto& caller : callers) {
        caller.join();
    }
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i], i % 2 == 0 ? 1 : 0) << i;
    }
}

}  // namespace
