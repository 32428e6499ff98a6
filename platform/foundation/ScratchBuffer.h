#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/foundation/HugePageBuffer.h"

namespace platform {

// Memory for a buffer that is written whole before it is read and given back soon after (a decoder's
// raw rows). From `HugePageArena::smallestWorthwhileBlock` on it lies on huge pages, a block of the
// shared arena or a buffer of its own, so that its first write faults 2 MB at a time instead of every
// 4 KB; smaller buffers come from malloc. Its contents start unspecified.
class ScratchBuffer {
public:
    // Null data() when the system refuses the memory.
    explicit ScratchBuffer(std::size_t size);
    ~ScratchBuffer();
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    std::uint8_t* m_data { nullptr };
    std::size_t m_size { 0 };
    bool m_fromArena { false };
    std::unique_ptr<HugePageBuffer> m_ownPages;
    std::unique_ptr<std::uint8_t[]> m_heap;
};

}  // namespace platform
