#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// A large block of memory of its own mapping, which asks the system for transparent huge pages: the
// start is aligned to a huge page, so that a buffer of screen size is touched in a handful of faults of
// 2 MB each instead of thousands of 4 KB ones (first touches of fresh memory are a large part of the
// launch). The tail past the last whole huge page of a buffer of a huge page and more is a huge page
// of its own when it is half a huge page or more; shorter tails and smaller buffers are on ordinary
// pages (`mappedLengthFor`). Released to the system (munmap) when the buffer is destroyed. The memory
// starts zeroed.
//
// Meant for buffers of a megabyte and more; smaller ones belong to malloc (`worthHugePages`).
class HugePageBuffer {
public:
    // How the pages are first touched.
    enum class Touch {
        onFirstUse,  // each page when first read or written
        now,         // all at once, before `allocate` returns: for buffers about to be written whole
    };

    // Null when the system refuses the mapping (a zero size included).
    static std::unique_ptr<HugePageBuffer> allocate(std::size_t size, Touch touch = Touch::onFirstUse);

    // True for sizes that gain from huge pages (a megabyte and more).
    static bool worthHugePages(std::size_t size);

    static constexpr std::size_t hugePageSize = std::size_t { 2 } * 1024 * 1024;

    // The length mapped for a buffer of `size` bytes (at least 1): whole huge pages when the buffer
    // holds a huge page and its tail past the last whole one is half a huge page or more, else whole
    // ordinary pages.
    static std::size_t mappedLengthFor(std::size_t size);

    ~HugePageBuffer();
    HugePageBuffer(const HugePageBuffer&) = delete;
    HugePageBuffer& operator=(const HugePageBuffer&) = delete;

    unsigned char* data() const { return m_data; }
    // The size asked for; the mapping may be longer.
    std::size_t size() const { return m_size; }
    std::size_t mappedLength() const { return m_mappedLength; }

private:
    HugePageBuffer(unsigned char* data, std::size_t size, std::size_t mappedLength)
        : m_data(data), m_size(size), m_mappedLength(mappedLength) {}

    unsigned char* m_data { nullptr };
    std::size_t m_size { 0 };
    std::size_t m_mappedLength { 0 };
};

}  // namespace platform
