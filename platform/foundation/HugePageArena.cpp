#include "platform/foundation/HugePageArena.h"

#include <algorithm>

namespace platform {

HugePageArena& HugePageArena::shared() {
    // Never destroyed: surfaces released while the process ends give their blocks back to it.
    static auto* arena = new HugePageArena;  // NOLINT(cppcoreguidelines-owning-memory)
    return *arena;
}

HugePageArena::~HugePageArena() = default;

unsigned char* HugePageArena::allocate(std::size_t size) {
    if (size == 0 || size > largestBlock) {
        return nullptr;
    }
    const std::size_t length = (size + blockAlignment - 1) / blockAlignment * blockAlignment;
    std::lock_guard lock(m_mutex);
    // The first chunk with room left at its end, so that chunks begun for a large block are filled
    // by the smaller ones that follow; else a new chunk.
    auto chunk = std::find_if(m_chunks.begin(), m_chunks.end(),
                              [length](const Chunk& c) { return chunkSize - c.used >= length; });
    if (chunk == m_chunks.end()) {
        auto memory = HugePageBuffer::allocate(chunkSize);
        if (!memory) {
            return nullptr;
        }
        m_chunks.push_back({ std::move(memory), 0, 0, 0 });
        chunk = m_chunks.end() - 1;
    }
    unsigned char* block = chunk->memory->data() + chunk->used;
    chunk->lastStart = chunk->used;
    chunk->used += length;
    ++chunk->liveBlocks;
    return block;
}

void HugePageArena::release(unsigned char* block) {
    std::lock_guard lock(m_mutex);
    const auto holder = std::find_if(m_chunks.begin(), m_chunks.end(), [block](const Chunk& chunk) {
        return chunk.memory->data() <= block && block < chunk.memory->data() + chunkSize;
    });
    if (holder == m_chunks.end()) {
        return;
    }
    if (--holder->liveBlocks > 0) {
        // The chunk's last block gives its room back at once: a block made and released while longer-lived
        // ones stay (a picture drawn for a moment) then leaves no hole behind.
        if (block == holder->memory->data() + holder->lastStart) {
            holder->used = holder->lastStart;
        }
        return;
    }
    if (m_chunks.size() == 1) {
        holder->used = 0;  // the last chunk is kept, to be handed out again from its start
    } else {
        m_chunks.erase(holder);
    }
}

std::size_t HugePageArena::chunkCount() const {
    std::lock_guard lock(m_mutex);
    return m_chunks.size();
}

}  // namespace platform
