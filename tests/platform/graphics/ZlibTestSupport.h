#pragma once

// Zlib streams for the graphics tests' PNG and inflation cases.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace graphics_test {

// `raw` as zlib writes it with the given settings.
inline std::vector<std::uint8_t> zlibStream(const std::vector<std::uint8_t>& raw,
                                            int level = 6,
                                            int windowBits = 15,
                                            int strategy = Z_DEFAULT_STRATEGY) {
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
    std::vector<std::uint8_t> out(deflateBound(&stream, raw.size()));
    stream.next_in = const_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace graphics_test
