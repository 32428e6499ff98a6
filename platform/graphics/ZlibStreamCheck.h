#pragma once

// Internal to the graphics code: whether zlib's inflater, as libpng drives it, would take a zlib
// stream. The fast PNG path inflates with a faster library that also takes a few streams zlib refuses
// (more than 286 length or 30 distance codes declared, the reserved symbols, codes left unassigned,
// distances from an empty code, matches reaching past the window the stream declares); this walks the
// stream's blocks and symbols, without writing anything, and refuses each of those.

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::zlib_stream_check {

// True when every block and symbol of `stream` (header, blocks to the final one) is one zlib takes, no
// match reaches before the start or past the declared window, and the blocks make exactly `size` bytes.
// The inflating library still checks the rest: the Adler-32 and the bytes left over.
bool takenByZlib(std::span<const std::uint8_t> stream, std::size_t size);

}  // namespace platform::zlib_stream_check
