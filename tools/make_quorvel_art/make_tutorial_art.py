#!/usr/bin/python3
"""Draws the pictures of Quorvel's first-run tutorial into bugreporter/resources/.

What it makes (PNG, twice the size in points at which the tutorial shows them):
  - logo.png, 600 x 238: the framework's mark, a round badge with a ladybird, and its name;
  - shake.png, 300 x 300: a phone between motion arcs, telling the user to shake the device.

Run it from anywhere with the system Python (it needs Debian's python3-cairo, python3-gi,
python3-gi-cairo and gir1.2-pango-1.0, installed by scripts/setup):

    /usr/bin/python3 tools/make_quorvel_art/make_tutorial_art.py [--out DIR]

The output goes to bugreporter/resources/ of this repository unless --out names another folder. The
drawing is deterministic.
"""

import argparse
import math
import os
import sys

import cairo
import gi

gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
from gi.repository import Pango, PangoCairo  # noqa: E402

# The game's art tool holds the shared drawing helpers.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "make_art"))
from make_art import rounded_rect  # noqa: E402

THEME = (29 / 255, 211 / 255, 229 / 255)
INK = (0.13, 0.15, 0.18)
RED = (0.86, 0.22, 0.2)


def ladybird(ctx, cx, cy, r):
    """A round beetle seen from above: red shell, black head, dots, a split down the back."""
    ctx.set_source_rgb(*INK)
    ctx.arc(cx, cy - r * 0.85, r * 0.45, 0, 2 * math.pi)
    ctx.fill()
    ctx.set_source_rgb(*RED)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.fill()
    ctx.set_source_rgb(*INK)
    ctx.set_line_width(r * 0.08)
    ctx.move_to(cx, cy - r)
    ctx.line_to(cx, cy + r)
    ctx.stroke()
    for dx, dy, s in ((-0.45, -0.35, 0.18), (0.45, -0.35, 0.18), (-0.5, 0.3, 0.16), (0.5, 0.3, 0.16),
                      (-0.2, 0.65, 0.12), (0.2, 0.65, 0.12)):
        ctx.arc(cx + dx * r, cy + dy * r, s * r, 0, 2 * math.pi)
        ctx.fill()


def logo(path):
    w, h = 600, 238
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surface)
    badge = h / 2 - 14
    ctx.set_source_rgb(*THEME)
    ctx.arc(h / 2, h / 2, badge, 0, 2 * math.pi)
    ctx.fill()
    ctx.set_source_rgb(1, 1, 1)
    ctx.arc(h / 2, h / 2, badge - 12, 0, 2 * math.pi)
    ctx.fill()
    ladybird(ctx, h / 2, h / 2 + 10, badge * 0.5)

    layout = PangoCairo.create_layout(ctx)
    layout.set_font_description(Pango.FontDescription.from_string("DejaVu Sans Bold 58px"))
    layout.set_text("Quorvel", -1)
    _, logical = layout.get_pixel_extents()
    ctx.set_source_rgb(*INK)
    ctx.move_to(h + 10, (h - logical.height) / 2)
    PangoCairo.show_layout(ctx, layout)
    surface.write_to_png(path)


def shake(path):
    size = 300
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    ctx = cairo.Context(surface)
    ctx.translate(size / 2, size / 2)
    ctx.rotate(math.radians(-12))
    pw, ph = 110, 200
    ctx.set_source_rgb(*INK)
    rounded_rect(ctx, -pw / 2, -ph / 2, pw, ph, 18)
    ctx.fill()
    ctx.set_source_rgb(*THEME)
    rounded_rect(ctx, -pw / 2 + 9, -ph / 2 + 24, pw - 18, ph - 52, 6)
    ctx.fill()
    ladybird(ctx, 0, -2, 22)
    ctx.set_source_rgb(0.85, 0.87, 0.9)
    ctx.arc(0, ph / 2 - 14, 7, 0, 2 * math.pi)
    ctx.fill()
    ctx.identity_matrix()

    ctx.set_source_rgb(*THEME)
    ctx.set_line_width(9)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for side in (-1, 1):
        for i, radius in enumerate((100, 128)):
            start = math.radians(-35 if side > 0 else 145)
            ctx.new_sub_path()
            ctx.arc(size / 2, size / 2, radius, start, start + math.radians(70 - i * 20))
            ctx.stroke()
    surface.write_to_png(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "bugreporter", "resources"))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=default_out, help="output folder (default: %(default)s)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    logo(os.path.join(args.out, "logo.png"))
    shake(os.path.join(args.out, "shake.png"))


if __name__ == "__main__":
    main()
