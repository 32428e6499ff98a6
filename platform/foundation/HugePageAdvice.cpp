/*
 * Rounds a malloc'd block inward to huge-page boundaries and advises transparent huge pages for
 * that span only, so memory outside the block is left alone.
 */
#include "platform/foundation/HugePageAdvice.h"

#include <sys/mman.h>

#include "platform/foundation/HugePageBuffer.h"

namespace platform {

HugePageSpan wholeHugePagesInside(std::uintptr_t block, std::size_t size) {
    constexpr std::uintptr_t huge = HugePageBuffer::hugePageSize;
    // Either addition below would wrap around here, so such a block gets an empty span.
    if (block > UINTPTR_MAX - size || block > UINTPTR_MAX - (huge - 1)) {
        return {};
    }
    // Block at 1 MB of 6 MB: begin rounds up to 2 MB, end rounds 7 MB down to 6 MB, giving [2 MB,
    // 6 MB).
    const std::uintptr_t begin = (block + huge - 1) / huge * huge;
    const std::uintptr_t end = (block + size) / huge * huge;
    if (end <= begin) {
        return {};
    }
    return { begin, end };
}

void adviseHugePagesInside(void* block, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const HugePageSpan span = wholeHugePagesInside(start, size);
    if (span.end > span.begin) {
        // Advice only: a system without transparent huge pages refuses it, and the memory works the same.
        madvise(static_cast<unsigned char*>(block) + (span.begin - start), span.end - span.begin,
                MADV_HUGEPAGE);
    }
}

}  // namespace platform
