#!/usr/bin/env python3
"""Prints the colour ("r g b", 0-255) of pixels of an X window dump (xwd), one line per "x,y"."""
import struct
import sys


def main() -> int:
    if len(sys.argv) < 3:
        print("usage: xwd_pixel.py FILE X,Y [X,Y ...]", file=sys.stderr)
        return 2
    data = open(sys.argv[1], "rb").read()
    fields = struct.unpack(">25I", data[:100])
    (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit, _bit_order,
     _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_rgb,
     _entries, ncolors) = fields[:20]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        print(f"unsupported dump: format {pixmap_format}, {bits_per_pixel} bits per pixel", file=sys.stderr)
        return 2
    start = header_size + ncolors * 12
    step = bits_per_pixel // 8
    endian = "little" if byte_order == 0 else "big"

    def channel(value: int, mask: int) -> int:
        shift = (mask & -mask).bit_length() - 1
        top = mask >> shift
        return ((value & mask) >> shift) * 255 // top

    for spec in sys.argv[2:]:
        x, y = (int(v) for v in spec.split(","))
        if not (0 <= x < width and 0 <= y < height):
            print(f"{spec} is outside the {width}x{height} dump", file=sys.stderr)
            return 2
        offset = start + y * bytes_per_line + x * step
        value = int.from_bytes(data[offset:offset + step], endian)
        print(channel(value, red_mask), channel(value, green_mask), channel(value, blue_mask))
    return 0


if __name__ == "__main__":
    sys.exit(main())
