#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The whole huge pages inside a block of memory, [begin, end), both on huge-page boundaries; empty
// (begin == end) when the block holds none.
struct HugePageSpan {
    std::uintptr_t begin { 0 };
    std::uintptr_t end { 0 };
};
HugePageSpan wholeHugePagesInside(std::uintptr_t block, std::size_t size);

// Asks the system for transparent huge pages for the whole huge pages inside a block that malloc
// handed out (the storage of a large byte vector, say), so that its first touches fault in 2 MB at a
// time instead of 4 KB: fresh memory of ten megabytes otherwise costs thousands of page faults. Advice
// only: the contents stay, memory outside the block is left alone, and without transparent huge pages
// nothing changes. Memory of a mapping of its own belongs to `HugePageBuffer` instead.
void adviseHugePagesInside(void* block, std::size_t size);

}  // namespace platform
