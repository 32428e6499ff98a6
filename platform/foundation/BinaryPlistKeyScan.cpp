#include "platform/foundation/BinaryPlistKeyScan.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The trailer: six unused bytes, the size of an offset, the size of an object reference, then three
// 64-bit big-endian numbers: the object count, the top object and where the offset table starts.
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

// Object markers: the high four bits name the type, the low four hold a count (15: a count follows).
constexpr std::uint8_t kAsciiString = 0x5;
constexpr std::uint8_t kUtf16String = 0x6;
constexpr std::uint8_t kUtf8String = 0x7;
constexpr std::uint8_t kDictionary = 0xD;
constexpr std::uint8_t kInteger = 0x1;

class Reader {
public:
    explicit Reader(const Data& bytes) : m_bytes(bytes) {}

    // A big-endian unsigned number of `width` bytes (1 to 8) at `offset`.
    std::optional<std::uint64_t> number(std::uint64_t offset, std::uint64_t width) const {
        if (width == 0 || width > 8 || offset > m_bytes.size() || width > m_bytes.size() - offset) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < width; ++i) {
            value = (value << 8) | m_bytes[offset + i];
        }
        return value;
    }

    // The count of the object whose marker is at `offset`, and where its contents start.
    struct Counted {
        std::uint64_t count;
        std::uint64_t contents;
    };
    std::optional<Counted> counted(std::uint64_t offset) const {
        auto marker = number(offset, 1);
        if (!marker) {
            return std::nullopt;
        }
        if ((*marker & 0x0F) != 0x0F) {
            return Counted { *marker & 0x0F, offset + 1 };
        }
        auto countMarker = number(offset + 1, 1);
        if (!countMarker || (*countMarker >> 4) != kInteger || (*countMarker & 0x0F) > 3) {
            return std::nullopt;
        }
        const std::uint64_t width = std::uint64_t { 1 } << (*countMarker & 0x0F);
        auto count = number(offset + 2, width);
        if (!count) {
            return std::nullopt;
        }
        return Counted { *count, offset + 2 + width };
    }

    // Whether the string object at `offset` holds a NUL character.
    bool stringHoldsNul(std::uint64_t offset) const {
        auto marker = number(offset, 1);
        auto string = counted(offset);
        if (!marker || !string) {
            return false;
        }
        const auto type = static_cast<std::uint8_t>(*marker >> 4);
        const std::uint64_t unit = type == kUtf16String ? 2 : 1;
        if ((type != kAsciiString && type != kUtf8String && type != kUtf16String) ||
            string->contents > m_bytes.size() || string->count > (m_bytes.size() - string->contents) / unit) {
            return false;
        }
        const auto begin = m_bytes.begin() + static_cast<std::ptrdiff_t>(string->contents);
        for (std::uint64_t i = 0; i < string->count; ++i) {
            const auto at = begin + static_cast<std::ptrdiff_t>(i * unit);
            if (std::all_of(at, at + static_cast<std::ptrdiff_t>(unit),
                            [](std::uint8_t b) { return b == 0; })) {
                return true;
            }
        }
        return false;
    }

private:
    const Data& m_bytes;
};

}  // namespace

bool BinaryPlistKeyScan::findsKeyWithNul(const Data& bytes) {
    if (bytes.size() < kHeaderSize + kTrailerSize) {
        return false;
    }
    const Reader reader(bytes);
    const std::uint64_t trailer = bytes.size() - kTrailerSize;
    const std::uint64_t offsetSize = *reader.number(trailer + 6, 1);
    const std::uint64_t referenceSize = *reader.number(trailer + 7, 1);
    const std::uint64_t objectCount = *reader.number(trailer + 8, 8);
    const std::uint64_t tableStart = *reader.number(trailer + 24, 8);
    if (offsetSize == 0 || offsetSize > 8 || referenceSize == 0 || referenceSize > 8 ||
        tableStart > trailer || objectCount > (trailer - tableStart) / offsetSize) {
        return false;
    }
    std::vector<std::uint64_t> offsets(objectCount);
    for (std::uint64_t i = 0; i < objectCount; ++i) {
        offsets[i] = *reader.number(tableStart + i * offsetSize, offsetSize);
    }
    for (std::uint64_t offset : offsets) {
        auto marker = reader.number(offset, 1);
        auto dictionary = reader.counted(offset);
        if (!marker || (*marker >> 4) != kDictionary || !dictionary ||
            dictionary->count > bytes.size() / referenceSize) {
            continue;
        }
        for (std::uint64_t k = 0; k < dictionary->count; ++k) {
            auto key = reader.number(dictionary->contents + k * referenceSize, referenceSize);
            if (key && *key < objectCount && reader.stringHoldsNul(offsets[*key])) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace platform
