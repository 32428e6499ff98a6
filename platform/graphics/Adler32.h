#pragma once

// Internal to the graphics code: the Adler-32 checksum that ends a zlib stream, with vector
// instructions where the processor has them.

#include <cstddef>
#include <cstdint>

namespace platform::adler32 {

// The checksum `adler` (1 for an empty stream) extended by `length` bytes at `bytes`; zlib's adler32
// answers the same for every input.
std::uint32_t update(std::uint32_t adler, const std::uint8_t* bytes, std::size_t length);

}  // namespace platform::adler32
