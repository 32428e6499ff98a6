/*
 * Makes, parses and prints 16-byte identifiers. random() fills the bytes from the kernel and then
 * forces the version and variant bits. fromString() reads 32 hexadecimal digits at fixed positions
 * around four hyphens, and uuidString() writes the same layout back in upper case, so their output
 * parses back to an equal UUID.
 */
#include "platform/foundation/UUID.h"

#include "platform/foundation/HexDigit.h"
#include "platform/foundation/Random.h"

namespace platform {

UUID UUID::random() {
    UUID uuid;
    Random::fillFromKernel(uuid.m_bytes.data(), uuid.m_bytes.size());
    uuid.m_bytes[6] = static_cast<std::uint8_t>((uuid.m_bytes[6] & 0x0F) | 0x40);  // version 4
    uuid.m_bytes[8] = static_cast<std::uint8_t>((uuid.m_bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return uuid;
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    const auto digit = hexDigitValue;
    UUID uuid;
    std::size_t byte = 0;
    // With exactly 36 characters and hyphens at 8, 13, 18 and 23, the digit runs are 8-4-4-4-12.
    // That is 32 digits read two at a time, filling all 16 bytes. `i + 1` is at most 35, so it
    // never runs past the text.
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        uuid.m_bytes[byte++] = static_cast<std::uint8_t>((high << 4) | low);
        i += 2;
    }
    return uuid;
}

std::string UUID::uuidString() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 put them at text positions 8, 13, 18 and 23, where
        // fromString() expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(kHex[m_bytes[i] >> 4]);
        text.push_back(kHex[m_bytes[i] & 0x0F]);
    }
    return text;
}

std::string uuidString() {
    return UUID::random().uuidString();
}

}  // namespace platform
