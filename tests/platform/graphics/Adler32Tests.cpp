#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/Adler32.h"

// Every length around the vector and block sizes, from fresh and running checksums, with the bytes
// that overflow sums soonest (all 0xff) and with varied ones: the same answer as zlib's.
TEST(Adler32, AnswersAsZlibDoes) {
    const std::size_t lengths[] = {
        0, 1, 31, 32, 33, 63, 5535, 5536, 5537, 5552, 5553, 11104, 100003, 1 << 20
    };
    const std::uint32_t starts[] = { 1, 0xfff0fff0, 0x12345678 };
    for (const bool saturated : { true, false }) {
        std::vector<std::uint8_t> bytes(std::size_t { 1 } << 20);
        std::uint32_t seed = 7;
        for (auto& byte : bytes) {
            seed = seed * 1664525 + 1013904223;
            byte = saturated ? 0xff : static_cast<std::uint8_t>(seed >> 24);
        }
        for (const auto length : lengths) {
            for (const auto start : starts) {
                SCOPED_TRACE(testing::Message()
                             << length << " bytes from " << start << (saturated ? " of 0xff" : ""));
                const auto expected =
                    static_cast<std::uint32_t>(adler32(start, bytes.data(), static_cast<uInt>(length)));
                EXPECT_EQ(platform::adler32::update(start, bytes.data(), length), expected);
            }
        }
    }
}
