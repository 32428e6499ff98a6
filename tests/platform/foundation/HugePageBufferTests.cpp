/*
 * Tests HugePageBuffer::allocate and mappedLengthFor. Buffers start on a huge-page boundary, come
 * zeroed, and map a whole number of small pages whose total mappedLengthFor predicts. The mapping
 * is released when the buffer is destroyed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/foundation/HugePageBuffer.h"
#include "tests/support/MemoryMapping.h"

using platform::HugePageBuffer;

TEST(HugePageBuffer, StartsAlignedAndZeroedAndHoldsItsWholeSize) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::size_t size :
         { std::size_t { 1 }, page + 1, HugePageBuffer::hugePageSize, std::size_t { 1170 } * 2532 * 4 }) {
        SCOPED_TRACE(size);
        // Both touch modes must give the same alignment, zeroing and length.
        for (auto touch : { HugePageBuffer::Touch::onFirstUse, HugePageBuffer::Touch::now }) {
            auto buffer = HugePageBuffer::allocate(size, touch);
            ASSERT_TRUE(buffer);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->data()) % HugePageBuffer::hugePageSize, 0U);
            EXPECT_EQ(buffer->size(), size);
            EXPECT_GE(buffer->mappedLength(), size);
            EXPECT_EQ(buffer->mappedLength() % page, 0U);
            EXPECT_EQ(buffer->mappedLength(), HugePageBuffer::mappedLengthFor(size));
            EXPECT_EQ(buffer->data()[0], 0);
            EXPECT_EQ(buffer->data()[size - 1], 0);
            // Writing to both ends shows that the full requested size is usable.
            buffer->data()[0] = 1;
            buffer->data()[size - 1] = 2;
            EXPECT_TRUE(lumaro::testing::isMapped(buffer->data(), buffer->mappedLength()));
        }
    }
}

TEST(HugePageBuffer, MapsWholeHugePagesOnlyWhereTheTailIsLong) {
    constexpr std::size_t kHuge = HugePageBuffer::hugePageSize;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const struct {
        const char* what;
        std::size_t size;
        std::size_t mapped;
    } cases[] = {
        { "a byte", 1, page },
        { "a byte past a page", page + 1, 2 * page },
        { "smaller than a huge page, however close", kHuge - 1, kHuge },
        { "three quarters of a huge page", kHuge / 4 * 3, kHuge / 4 * 3 },
        { "whole huge pages", 3 * kHuge, 3 * kHuge },
        { "a short tail", 2 * kHuge + 10 * page + 1, 2 * kHuge + 11 * page },
        { "a tail a byte short of half a huge page", 2 * kHuge + kHuge / 2 - 1, 2 * kHuge + kHuge / 2 },
        { "a tail of half a huge page", 2 * kHuge + kHuge / 2, 3 * kHuge },
        { "the screen's pixels (1170 x 2532)", std::size_t { 1170 } * 2532 * 4, 6 * kHuge },
        { "the board's background (750 x 1334)", std::size_t { 750 } * 1334 * 4, 2 * kHuge },
    };
    // Below a huge page, the size rounds up to small pages. Above it, whole huge pages are kept,
    // and the tail rounds up to small pages when it is shorter than half a huge page, otherwise to
    // a whole huge page. So 2*kHuge + kHuge/2 - 1 maps 2*kHuge + kHuge/2, and one more byte maps
    // 3*kHuge.
    for (const auto& c : cases) {
        EXPECT_EQ(HugePageBuffer::mappedLengthFor(c.size), c.mapped) << c.what;
    }
}

TEST(HugePageBuffer, ReleasesItsMappingWhenDestroyed) {
    auto buffer = HugePageBuffer::allocate(3 * HugePageBuffer::hugePageSize + 123);
    ASSERT_TRUE(buffer);
    const unsigned char* data = buffer->data();
    const std::size_t length = buffer->mappedLength();
    // Destroying the buffer unmaps its whole mapped length, not only its size in bytes.
    buffer.reset();
    EXPECT_FALSE(lumaro::testing::isMapped(data, length));
}

TEST(HugePageBuffer, RefusesNothingAndImpossibleSizes) {
    // Zero bytes and sizes too large to map both give an empty result.
    EXPECT_FALSE(HugePageBuffer::allocate(0));
    EXPECT_FALSE(HugePageBuffer::allocate(SIZE_MAX));
    EXPECT_FALSE(HugePageBuffer::allocate(SIZE_MAX / 2));
}
