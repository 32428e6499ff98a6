/*
 * Chooses where a ScratchBuffer's memory comes from: an arena block for sizes in the arena's
 * range, else its own huge pages when worthwhile, else the heap.
 */
#include "platform/foundation/ScratchBuffer.h"

#include <new>

#include "platform/foundation/HugePageArena.h"

namespace platform {

ScratchBuffer::ScratchBuffer(std::size_t size) : m_size(size) {
    if (size >= HugePageArena::smallestWorthwhileBlock && size <= HugePageArena::largestBlock) {
        m_data = HugePageArena::shared().allocate(size);
        m_fromArena = m_data != nullptr;
    } else if (HugePageBuffer::worthHugePages(size)) {
        m_ownPages = HugePageBuffer::allocate(size, HugePageBuffer::Touch::now);
        m_data = m_ownPages ? m_ownPages->data() : nullptr;
    }
    // The heap also covers a refused arena block or huge-page buffer; size 0 leaves data() null.
    if (m_data == nullptr && size > 0) {
        m_heap.reset(new (std::nothrow) std::uint8_t[size]);  // NOLINT(cppcoreguidelines-owning-memory)
        m_data = m_heap.get();
    }
}

ScratchBuffer::~ScratchBuffer() {
    if (m_fromArena) {
        HugePageArena::shared().release(m_data);
    }
}

}  // namespace platform
