#include <gtest/gtest.h>

#include <cstring>

#include "platform/foundation/HugePageArena.h"
#include "platform/foundation/ScratchBuffer.h"

using platform::HugePageArena;
using platform::ScratchBuffer;

// Every size is writable whole, and a block of the shared arena goes back to it.
TEST(ScratchBuffer, EverySizeIsWritableWholeAndArenaBlocksGoBack) {
    const std::size_t sizes[] = {
        1,
        HugePageArena::smallestWorthwhileBlock - 1,  // malloc's
        HugePageArena::smallestWorthwhileBlock,      // the arena's smallest
        HugePageArena::largestBlock,                 // the arena's largest
        HugePageArena::largestBlock + 1,             // huge pages of its own
        std::size_t { 5 } * 1024 * 1024 + 3,
    };
    const std::size_t chunksBefore = HugePageArena::shared().chunkCount();
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        {
            ScratchBuffer buffer(size);
            ASSERT_NE(buffer.data(), nullptr);
            EXPECT_EQ(buffer.size(), size);
            std::memset(buffer.data(), 0x5a, size);
            EXPECT_EQ(buffer.data()[size - 1], 0x5a);
        }
        EXPECT_LE(HugePageArena::shared().chunkCount(), std::max<std::size_t>(chunksBefore, 1));
    }
}
