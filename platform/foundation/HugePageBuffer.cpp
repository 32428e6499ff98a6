#include "platform/foundation/HugePageBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {

constexpr std::size_t minimumWorthwhileSize = std::size_t { 1024 } * 1024;

std::size_t roundUp(std::size_t value, std::size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

std::size_t HugePageBuffer::mappedLengthFor(std::size_t size) {
    // The tail past the last whole huge page of a buffer of a huge page and more becomes one huge page
    // too when it is half a huge page or more: on ordinary pages it would cost a page fault every
    // 4 KB (hundreds for the tail of a screen-sized buffer, more time than all its huge pages
    // together), for at most 1 MB of memory held beyond the size. A shorter tail, and a buffer smaller
    // than a huge page, stay on ordinary pages, so that no buffer holds nearly twice its size.
    if (size >= hugePageSize && size % hugePageSize >= hugePageSize / 2) {
        return roundUp(size, hugePageSize);
    }
    return roundUp(size, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
}

bool HugePageBuffer::worthHugePages(std::size_t size) {
    return size >= minimumWorthwhileSize;
}

std::unique_ptr<HugePageBuffer> HugePageBuffer::allocate(std::size_t size, Touch touch) {
    if (size == 0 || size > SIZE_MAX - 2 * hugePageSize) {
        return nullptr;
    }
    const std::size_t length = mappedLengthFor(size);
    // Mapped a huge page longer than needed, then trimmed at both ends to an aligned start.
    const std::size_t reserved = length + hugePageSize;
    void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = roundUp(start, hugePageSize);
    const std::size_t head = aligned - start;
    const std::size_t tail = reserved - head - length;
    if (head > 0) {
        munmap(mapped, head);
    }
    auto* data = static_cast<unsigned char*>(mapped) + head;
    if (tail > 0) {
        munmap(data + length, tail);
    }
    // Advice only: without transparent huge pages the buffer works the same on ordinary pages.
    madvise(data, length, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    if (touch == Touch::now) {
        madvise(data, length, MADV_POPULATE_WRITE);
    }
#endif
    return std::unique_ptr<HugePageBuffer>(new HugePageBuffer(data, size, length));
}

HugePageBuffer::~HugePageBuffer() {
    munmap(m_data, m_mappedLength);
}

}  // namespace platform
