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
        for (auto touch : { HugePageBuffer::Touch::onFirstUse, HugePageBuffer::Touch::now }) {
            auto buffer = HugePageBuffer::allocate(size, touch);
            ASSERT_TRUE(buffer);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->data()) % HugePageBuffer::hugePageSize, 0U);
            EXPECT_EQ(buffer->size(), size);
            EXPECT_GE(buffer->mappedLength(), size);
            EXPECT_EQ(buffer->mappedLength() % page, 0U);
            EXPECT_LT(buffer->mappedLength() - size, page) << "no more than the last page's rest";
            EXPECT_EQ(buffer->data()[0], 0);
            EXPECT_EQ(buffer->data()[size - 1], 0);
            buffer->data()[0] = 1;
            buffer->data()[size - 1] = 2;
            EXPECT_TRUE(lumaro::testing::isMapped(buffer->data(), buffer->mappedLength()));
        }
    }
}

TEST(HugePageBuffer, ReleasesItsMappingWhenDestroyed) {
    auto buffer = HugePageBuffer::allocate(3 * HugePageBuffer::hugePageSize + 123);
    ASSERT_TRUE(buffer);
    const unsigned char* data = buffer->data();
    const std::size_t length = buffer->mappedLength();
    buffer.reset();
    EXPECT_FALSE(lumaro::testing::isMapped(data, length));
}

TEST(HugePageBuffer, RefusesNothingAndImpossibleSizes) {
    EXPECT_FALSE(HugePageBuffer::allocate(0));
    EXPECT_FALSE(HugePageBuffer::allocate(SIZE_MAX));
    EXPECT_FALSE(HugePageBuffer::allocate(SIZE_MAX / 2));
}
