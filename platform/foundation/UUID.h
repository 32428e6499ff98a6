#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A universally unique identifier: 16 bytes, made as a random (version 4, RFC 4122) identifier from the
// kernel's random source.
class UUID {
public:
    // A new random identifier.
    static UUID random();
    // The identifier a 36-character text names (hexadecimal digits of either case, hyphens after the
    // 8th, 12th, 16th and 20th digit); none for any other text.
    static std::optional<UUID> fromString(std::string_view text);

    // The 36-character upper-case text, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string uuidString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    bool operator==(const UUID&) const = default;

private:
    UUID() = default;
    std::array<std::uint8_t, 16> m_bytes {};
};

// Shorthand for UUID::random().uuidString().
std::string uuidString();

}  // namespace platform
