#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/HugePageBuffer.h"

namespace platform {

// Blocks of a few hundred kilobytes to two megabytes laid side by side in chunks of huge pages, so
// that their first touches fault in 2 MB at a time: each block of its own would take a fault every
// 4 KB, and first touches of fresh memory cost far more than the writes themselves. Each chunk is
// handed out from its start to its end (a block goes to the first chunk with room left); the room of
// the block handed out last comes back when that block is released first; a chunk's memory is released
// to the system when its last block is released, unless it is the only chunk, which is then handed out
// again from its start. Room freed in the middle of a chunk waits for the whole chunk. A block's contents are
// unspecified (zero in fresh memory, what an earlier block left in reused memory): it is meant for
// buffers written whole before they are read.
//
// Safe to use from any thread. The shared arena lives as long as the process, so that a block
// released while the process ends still finds it.
class HugePageArena {
public:
    static HugePageArena& shared();

    static constexpr std::size_t chunkSize = 2 * HugePageBuffer::hugePageSize;
    // The largest block: half a chunk, so that a chunk holds at least two.
    static constexpr std::size_t largestBlock = chunkSize / 2;
    // Below this a block gains too little: a few 4 KB faults of malloc's memory cost less than taking
    // a chunk's room.
    static constexpr std::size_t smallestWorthwhileBlock = std::size_t { 128 } * 1024;
    // Every block starts on a multiple of this.
    static constexpr std::size_t blockAlignment = 64;

    HugePageArena() = default;
    ~HugePageArena();
    HugePageArena(const HugePageArena&) = delete;
    HugePageArena& operator=(const HugePageArena&) = delete;

    // A block of `size` bytes (1 to largestBlock); null for other sizes and when the system refuses
    // the memory.
    unsigned char* allocate(std::size_t size);
    // Gives back a block that allocate() handed out.
    void release(unsigned char* block);

    // The chunks held now (for tests).
    std::size_t chunkCount() const;

private:
    struct Chunk {
        std::unique_ptr<HugePageBuffer> memory;
        std::size_t used { 0 };
        std::size_t liveBlocks { 0 };
        std::size_t lastStart { 0 };  // where the block handed out last starts
    };

    mutable std::mutex m_mutex;
    std::vector<Chunk> m_chunks;
};

}  // namespace platform
