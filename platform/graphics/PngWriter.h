#pragma once

// Internal to the graphics code: PNG files of cairo's 32-bit pixels, compressed in horizontal strips
// side by side on the processors this process may use.

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::png_writer {

// A PNG of `width` x `height` native-endian premultiplied ARGB pixels, rows `stride` bytes apart:
// 8-bit RGB when `opaque` (every alpha is 0xff), else RGBA with the colours un-premultiplied (rounded
// to nearest). The fastest deflate level, looking for runs of one byte only, with the "sub" filter on every
// row: pictures of the screen are large and written while a person or a script waits. The strips are separate
// pieces of one zlib stream, so the file is one ordinary PNG. None when the picture is empty or too large for
// the format.
std::optional<std::vector<std::uint8_t>> encode(const unsigned char* data,
                                                int width,
                                                int height,
                                                int stride,
                                                bool opaque);

}  // namespace platform::png_writer
