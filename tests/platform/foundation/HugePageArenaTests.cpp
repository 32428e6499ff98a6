#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/foundation/HugePageArena.h"
#include "tests/support/MemoryMapping.h"

using platform::HugePageArena;

namespace {

constexpr std::size_t kButton = std::size_t { 840 } * 210 * 4;  // an enlarged button's pixels
constexpr std::size_t kSmall = std::size_t { 200 } * 1024;

}  // namespace

TEST(HugePageArena, HandsOutAlignedBlocksThatDoNotOverlapAndFillsChunksFirstToLast) {
    HugePageArena arena;
    // Six buttons: five fit a chunk, the sixth begins a second; a small block then fills the first
    // chunk's end.
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 6; ++i) {
        blocks.push_back(arena.allocate(kButton));
        ASSERT_NE(blocks.back(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back()) % HugePageArena::blockAlignment, 0U);
        std::memset(blocks.back(), i + 1, kButton);
    }
    EXPECT_EQ(arena.chunkCount(), 2U);
    unsigned char* small = arena.allocate(kSmall);
    ASSERT_NE(small, nullptr);
    std::memset(small, 9, kSmall);
    EXPECT_EQ(small, blocks[4] + kButton) << "the first chunk's end (a button is a multiple of 64 bytes)";
    EXPECT_EQ(arena.chunkCount(), 2U);
    for (int i = 0; i < 6; ++i) {
        const unsigned char* b = blocks[static_cast<std::size_t>(i)];
        EXPECT_EQ(b[0], i + 1);
        EXPECT_EQ(b[kButton - 1], i + 1) << "block " << i << " written over";
    }
}

TEST(HugePageArena, ReleasesAChunkWithItsLastBlockAndReusesTheOnlyOne) {
    HugePageArena arena;
    unsigned char* first = arena.allocate(kButton);
    unsigned char* second = arena.allocate(HugePageArena::largestBlock);
    unsigned char* third = arena.allocate(HugePageArena::largestBlock);  // a second chunk
    ASSERT_TRUE(first && second && third);
    ASSERT_EQ(arena.chunkCount(), 2U);
    arena.release(third);
    EXPECT_EQ(arena.chunkCount(), 1U);
    EXPECT_FALSE(lumaro::testing::isMapped(third, HugePageArena::largestBlock)) << "given back to the system";
    arena.release(second);
    EXPECT_EQ(arena.chunkCount(), 1U) << "a block of it still lives";
    arena.release(first);
    EXPECT_EQ(arena.chunkCount(), 1U) << "the only chunk is kept";
    EXPECT_EQ(arena.allocate(kButton), first) << "and handed out again from its start";
}

// A block made and released while an older one stays gives its room back, so that passing pictures do
// not take a new chunk each; room in the middle waits for the whole chunk.
TEST(HugePageArena, TheLastBlockReleasedFirstGivesItsRoomBack) {
    HugePageArena arena;
    unsigned char* kept = arena.allocate(kButton);
    ASSERT_NE(kept, nullptr);
    for (int i = 0; i < 10; ++i) {
        unsigned char* passing = arena.allocate(HugePageArena::largestBlock);
        ASSERT_EQ(passing, kept + kButton) << "round " << i;
        arena.release(passing);
    }
    EXPECT_EQ(arena.chunkCount(), 1U);
    unsigned char* middle = arena.allocate(kSmall);
    unsigned char* last = arena.allocate(kSmall);
    ASSERT_TRUE(middle && last);
    arena.release(middle);
    EXPECT_EQ(arena.allocate(kSmall), last + kSmall) << "a hole in the middle is not handed out";
}

TEST(HugePageArena, RefusesNothingAndBlocksLargerThanHalfAChunk) {
    HugePageArena arena;
    EXPECT_EQ(arena.allocate(0), nullptr);
    EXPECT_EQ(arena.allocate(HugePageArena::largestBlock + 1), nullptr);
    EXPECT_EQ(arena.chunkCount(), 0U);
}
