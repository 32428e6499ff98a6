#!/usr/bin/python3
"""Draws the button images of Quorvel's resource bundle into bugreporter/resources/.

What it makes (PNG, one pixel per point: the screens read them by file path, at scale 1):
  - the colour swatches quorvel-Black, quorvel-Red, quorvel-LightGreen, quorvel-LightBlue and
    quorvel-Yellow (a filled round spot on the dark colour bar, 50 x 50 points) and their
    "-highlight" twins (the same spot inside a white ring: the colour in use);
  - Quorvel-eraser (the reset button), quorvel-close (a cross), quorvel-rightarrow (the forward
    arrow), quorvel-play (a play triangle in a disc, laid over a video's frame) and quorvel-back (a
    chevron pointing left).

Run it from anywhere with the system Python (it needs Debian's python3-cairo, installed by
scripts/setup):

    /usr/bin/python3 tools/make_quorvel_art/make_quorvel_art.py [--out DIR]

The output goes to bugreporter/resources/ of this repository unless --out names another folder. The
drawing is deterministic.
"""

import argparse
import math
import os

import cairo

SCALE = 1
WHITE = (1, 1, 1)

# The colours of the five swatches, as the annotate screen draws with them.
SWATCHES = [
    ("Black", (0, 0, 0)),
    ("Red", (1, 0, 0)),
    ("LightGreen", (0.4, 1.0, 0)),
    ("LightBlue", (0.2, 0.8, 1.0)),
    ("Yellow", (1, 1, 0)),
]


def canvas(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width * SCALE, height * SCALE)
    ctx = cairo.Context(surface)
    ctx.scale(SCALE, SCALE)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    return surface, ctx


def swatch(colour, highlighted):
    surface, ctx = canvas(50, 50)
    if highlighted:
        ctx.arc(25, 25, 22, 0, 2 * math.pi)
        ctx.set_source_rgb(*WHITE)
        ctx.set_line_width(3)
        ctx.stroke()
    ctx.arc(25, 25, 16, 0, 2 * math.pi)
    ctx.set_source_rgb(*colour)
    ctx.fill_preserve()
    ctx.set_source_rgba(1, 1, 1, 0.6)  # a thin rim so that black shows on the dark bar
    ctx.set_line_width(1.5)
    ctx.stroke()
    return surface


def eraser():
    surface, ctx = canvas(50, 50)
    ctx.translate(25, 25)
    ctx.rotate(-math.pi / 4)
    ctx.rectangle(-15, -8, 30, 16)
    ctx.set_source_rgb(*WHITE)
    ctx.set_line_width(2.5)
    ctx.stroke()
    ctx.rectangle(-15, -8, 11, 16)
    ctx.set_source_rgb(1, 0.55, 0.6)
    ctx.fill()
    return surface


def close():
    surface, ctx = canvas(30, 30)
    ctx.set_source_rgb(*WHITE)
    ctx.set_line_width(3)
    for (x0, y0, x1, y1) in [(8, 8, 22, 22), (22, 8, 8, 22)]:
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.stroke()
    return surface


def right_arrow():
    surface, ctx = canvas(30, 20)
    ctx.set_source_rgb(*WHITE)
    ctx.set_line_width(2.5)
    ctx.move_to(4, 10)
    ctx.line_to(25, 10)
    ctx.move_to(18, 3)
    ctx.line_to(25, 10)
    ctx.line_to(18, 17)
    ctx.stroke()
    return surface


def play():
    surface, ctx = canvas(64, 64)
    ctx.arc(32, 32, 28, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.fill_preserve()
    ctx.set_source_rgb(*WHITE)
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.move_to(25, 18)
    ctx.line_to(47, 32)
    ctx.line_to(25, 46)
    ctx.close_path()
    ctx.fill()
    return surface


def back():
    surface, ctx = canvas(20, 20)
    ctx.set_source_rgb(*WHITE)
    ctx.set_line_width(3)
    ctx.move_to(13, 3)
    ctx.line_to(6, 10)
    ctx.line_to(13, 17)
    ctx.stroke()
    return surface


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "bugreporter", "resources"))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=default_out)
    out = parser.parse_args().out
    os.makedirs(out, exist_ok=True)

    images = {}
    for name, colour in SWATCHES:
        images["quorvel-" + name] = swatch(colour, False)
        images["quorvel-" + name + "-highlight"] = swatch(colour, True)
    images["Quorvel-eraser"] = eraser()
    images["quorvel-close"] = close()
    images["quorvel-rightarrow"] = right_arrow()
    images["quorvel-play"] = play()
    images["quorvel-back"] = back()
    for name, surface in sorted(images.items()):
        surface.write_to_png(os.path.join(out, name + ".png"))
    print("wrote %d images to %s" % (len(images), out))


if __name__ == "__main__":
    main()
