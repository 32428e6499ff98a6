#!/usr/bin/python3
"""Draws every picture of Lumaro into game/resources/.

What it makes (all PNG, flat art so the files stay small):
  - the face images of the eight card styles, 240 x 320 each:
      GameType6.0-7 playing cards, GameType4.0-7 animals, GameType8.0-7 emoji faces,
      GameType7.0-7 flags, GameType5.0-7 sea animals, Card0-7 zodiac signs,
      GameType2.0-7 plain colours, GameType3.0-7 geometric shapes;
  - CardBack.png, the back shared by every style;
  - the picker thumbnails GameType.1 to GameType.8 (480 x 480), three faces of the style fanned out;
  - the menu pictures: title.png, menu-play.png, menu-highscores.png, menu-share.png, menu-rate.png,
    the round toggles music-on.png, music-off.png, sound-on.png, sound-off-menu.png;
  - the board pictures: sound.png and sound-off.png (mute button), quit.png, music-small.png and
    music-small-off.png (the round music button, white on its translucent disc, on and off) and
    board-background.png.

Run it from anywhere with the system Python (it needs Debian's python3-cairo, python3-gi,
python3-gi-cairo, gir1.2-pango-1.0 and python3-numpy, plus the Noto Color Emoji, Noto and DejaVu fonts,
all installed by scripts/setup):

    /usr/bin/python3 tools/make_art/make_art.py [--out DIR]

The output goes to game/resources/ of this repository unless --out names another folder. The drawing is
deterministic: the only random choices (star positions) come from a generator with a fixed seed.
"""

import argparse
import math
import os
import random
import sys

import cairo
import gi
import numpy

gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
from gi.repository import Pango, PangoCairo  # noqa: E402

FACE_W, FACE_H = 240, 320
FACE_RADIUS = 22
THUMB_SIZE = 480
EMOJI_NATIVE_PX = 109  # Noto Color Emoji is a bitmap font with one strike at this size

SANS = "Noto Sans"
SERIF = "Noto Serif"
SYMBOLS = "Noto Sans Symbols"
SUITS_FONT = "DejaVu Sans"
EMOJI_FONT = "Noto Color Emoji"


# --------------------------------------------------------------------------------------------------
# Small drawing helpers


def hex_rgb(value):
    value = value.lstrip("#")
    return tuple(int(value[i : i + 2], 16) / 255.0 for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def lighter(rgb, t):
    return mix(rgb, (1.0, 1.0, 1.0), t)


def darker(rgb, t):
    return mix(rgb, (0.0, 0.0, 0.0), t)


def new_canvas(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_BEST)
    return surface, ctx


def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2.0, h / 2.0)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def vertical_gradient(y0, y1, top, bottom):
    gradient = cairo.LinearGradient(0, y0, 0, y1)
    gradient.add_color_stop_rgb(0, *top)
    gradient.add_color_stop_rgb(1, *bottom)
    return gradient


def text_layout(ctx, text, family, px, weight=Pango.Weight.BOLD):
    layout = PangoCairo.create_layout(ctx)
    desc = Pango.FontDescription()
    desc.set_family(family)
    desc.set_weight(weight)
    desc.set_absolute_size(px * Pango.SCALE)
    layout.set_font_description(desc)
    layout.set_text(text, -1)
    return layout


def draw_text(ctx, text, family, px, cx, cy, rgb, weight=Pango.Weight.BOLD, by_ink=True, alpha=1.0):
    """Draws text centred on (cx, cy): on its inked box, or on its line box for labels."""
    layout = text_layout(ctx, text, family, px, weight)
    ink, logical = layout.get_pixel_extents()
    box = ink if by_ink else logical
    ctx.save()
    ctx.set_source_rgba(*rgb, alpha)
    ctx.move_to(cx - (box.x + box.width / 2.0), cy - (box.y + box.height / 2.0))
    PangoCairo.show_layout(ctx, layout)
    ctx.restore()
    return ink


def text_path(ctx, text, family, px, cx, cy, weight=Pango.Weight.BOLD):
    """Adds the outline of text centred on its inked box to the current path."""
    layout = text_layout(ctx, text, family, px, weight)
    ink, _ = layout.get_pixel_extents()
    ctx.move_to(cx - (ink.x + ink.width / 2.0), cy - (ink.y + ink.height / 2.0))
    PangoCairo.layout_path(ctx, layout)
    return ink


def fit_label(ctx, text, family, px, max_width):
    """Font size at most px at which text fits max_width."""
    while px > 10:
        layout = text_layout(ctx, text, family, px)
        _, logical = layout.get_pixel_extents()
        if logical.width <= max_width:
            return px
        px -= 1
    return px


_emoji_cache = {}


def emoji_surface(chars):
    """The emoji drawn at the font's native size, cropped to its inked pixels."""
    if chars in _emoji_cache:
        return _emoji_cache[chars]
    size = EMOJI_NATIVE_PX * 3
    surface, ctx = new_canvas(size, size)
    layout = text_layout(ctx, chars, EMOJI_FONT, EMOJI_NATIVE_PX, Pango.Weight.NORMAL)
    ctx.move_to(EMOJI_NATIVE_PX / 2, EMOJI_NATIVE_PX / 2)
    PangoCairo.show_layout(ctx, layout)
    surface.flush()
    stride = surface.get_stride()
    pixels = numpy.frombuffer(surface.get_data(), dtype=numpy.uint8).reshape(size, stride // 4, 4)
    alpha = pixels[:, :size, 3]
    rows = numpy.nonzero(alpha.max(axis=1))[0]
    cols = numpy.nonzero(alpha.max(axis=0))[0]
    if len(rows) == 0:
        sys.exit(f"make_art: the emoji font has no picture for {chars!r}")
    x0, x1, y0, y1 = int(cols[0]), int(cols[-1]) + 1, int(rows[0]), int(rows[-1]) + 1
    cropped, cctx = new_canvas(x1 - x0, y1 - y0)
    cctx.set_source_surface(surface, -x0, -y0)
    cctx.paint()
    _emoji_cache[chars] = cropped
    return cropped


def paint_scaled(ctx, surface, cx, cy, max_w, max_h):
    """Paints surface scaled to fit max_w x max_h, centred on (cx, cy)."""
    w, h = surface.get_width(), surface.get_height()
    scale = min(max_w / w, max_h / h)
    ctx.save()
    ctx.translate(cx - w * scale / 2.0, cy - h * scale / 2.0)
    ctx.scale(scale, scale)
    ctx.set_source_surface(surface, 0, 0)
    ctx.get_source().set_filter(cairo.FILTER_BEST)
    ctx.paint()
    ctx.restore()


def star_path(ctx, cx, cy, outer, inner, points=5, rotation=-math.pi / 2):
    for i in range(points * 2):
        radius = outer if i % 2 == 0 else inner
        angle = rotation + i * math.pi / points
        x, y = cx + radius * math.cos(angle), cy + radius * math.sin(angle)
        if i == 0:
            ctx.move_to(x, y)
        else:
            ctx.line_to(x, y)
    ctx.close_path()


def polygon_path(ctx, cx, cy, radius, sides, rotation=-math.pi / 2):
    for i in range(sides):
        angle = rotation + i * 2 * math.pi / sides
        x, y = cx + radius * math.cos(angle), cy + radius * math.sin(angle)
        if i == 0:
            ctx.move_to(x, y)
        else:
            ctx.line_to(x, y)
    ctx.close_path()


def heart_path(ctx, cx, cy, size):
    """A heart about size wide, centred on (cx, cy)."""
    s = size / 2.0
    top = cy - s * 0.45
    ctx.move_to(cx, cy + s * 0.95)
    ctx.curve_to(cx - s * 0.35, cy + s * 0.6, cx - s * 1.0, cy + s * 0.15, cx - s * 1.0, top)
    ctx.curve_to(cx - s * 1.0, cy - s * 1.05, cx - s * 0.12, cy - s * 1.1, cx, cy - s * 0.5)
    ctx.curve_to(cx + s * 0.12, cy - s * 1.1, cx + s * 1.0, cy - s * 1.05, cx + s * 1.0, top)
    ctx.curve_to(cx + s * 1.0, cy + s * 0.15, cx + s * 0.35, cy + s * 0.6, cx, cy + s * 0.95)
    ctx.close_path()


# --------------------------------------------------------------------------------------------------
# Card faces


def face_canvas(top, bottom, border):
    """A blank portrait card: rounded, light background, thin border, transparent outside."""
    surface, ctx = new_canvas(FACE_W, FACE_H)
    rounded_rect(ctx, 2, 2, FACE_W - 4, FACE_H - 4, FACE_RADIUS)
    ctx.set_source(vertical_gradient(0, FACE_H, top, bottom))
    ctx.fill_preserve()
    ctx.set_line_width(3)
    ctx.set_source_rgb(*border)
    ctx.stroke()
    return surface, ctx


def label(ctx, text, rgb, cy=FACE_H - 38, px=30):
    px = fit_label(ctx, text, SANS, px, FACE_W - 36)
    draw_text(ctx, text, SANS, px, FACE_W / 2, cy, rgb, by_ink=False)


PLAYING_CARDS = [
    ("A", "\u2660"),
    ("K", "\u2665"),
    ("Q", "\u2663"),
    ("J", "\u2666"),
    ("10", "\u2660"),
    ("9", "\u2665"),
    ("8", "\u2663"),
    ("7", "\u2666"),
]
RED_SUITS = {"\u2665", "\u2666"}


def playing_card_face(rank, suit):
    surface, ctx = face_canvas(hex_rgb("#FFFFFF"), hex_rgb("#F6F4EC"), hex_rgb("#A9A9A9"))
    colour = hex_rgb("#D0202A") if suit in RED_SUITS else hex_rgb("#1E1E24")
    corner_px = 34 if len(rank) > 1 else 40

    def corner():
        draw_text(ctx, rank, SERIF, corner_px, 30, 36, colour)
        draw_text(ctx, suit, SUITS_FONT, 30, 30, 72, colour)

    corner()
    ctx.save()
    ctx.translate(FACE_W, FACE_H)
    ctx.rotate(math.pi)
    corner()
    ctx.restore()

    # The middle shows the rank and the suit big enough to read on a small card.
    rank_px = 104 if len(rank) == 1 else 92
    draw_text(ctx, rank, SERIF, rank_px, FACE_W / 2, 118, colour)
    draw_text(ctx, suit, SUITS_FONT, 118, FACE_W / 2, 222, colour)
    return surface


def emoji_face(chars, name, top, bottom, border, label_rgb, subject_h=190):
    surface, ctx = face_canvas(top, bottom, border)
    if name:
        paint_scaled(ctx, emoji_surface(chars), FACE_W / 2, 132, 196, subject_h)
        label(ctx, name, label_rgb)
    else:
        paint_scaled(ctx, emoji_surface(chars), FACE_W / 2, FACE_H / 2, 200, 200)
    return surface


ANIMALS = [
    ("\U0001F436", "Dog"),
    ("\U0001F431", "Cat"),
    ("\U0001F981", "Lion"),
    ("\U0001F438", "Frog"),
    ("\U0001F435", "Monkey"),
    ("\U0001F43C", "Panda"),
    ("\U0001F437", "Pig"),
    ("\U0001F418", "Elephant"),
]

EMOJI_FACES = [
    "\U0001F600",  # grinning
    "\U0001F602",  # tears of joy
    "\U0001F60D",  # heart eyes
    "\U0001F60E",  # sunglasses
    "\U0001F621",  # angry, red
    "\U0001F976",  # cold, blue
    "\U0001F634",  # sleeping
    "\U0001F922",  # nauseated, green
]


def flag(code):
    return "".join(chr(0x1F1E6 + ord(letter) - ord("A")) for letter in code)


FLAGS = [
    (flag("JP"), "Japan"),
    (flag("BR"), "Brazil"),
    (flag("DE"), "Germany"),
    (flag("CA"), "Canada"),
    (flag("GB"), "United Kingdom"),
    (flag("US"), "United States"),
    (flag("SE"), "Sweden"),
    (flag("FR"), "France"),
]

SEA_ANIMALS = [
    ("\U0001F419", "Octopus"),
    ("\U0001F420", "Fish"),
    ("\U0001F42C", "Dolphin"),
    ("\U0001F980", "Crab"),
    ("\U0001F422", "Turtle"),
    ("\U0001F988", "Shark"),
    ("\U0001F421", "Blowfish"),
    ("\U0001FABC", "Jellyfish"),
]

ZODIAC = [
    ("\u2648", "Aries", "#E53935"),
    ("\u2649", "Taurus", "#8D6E63"),
    ("\u264A", "Gemini", "#F9A825"),
    ("\u264B", "Cancer", "#00ACC1"),
    ("\u264C", "Leo", "#FB8C00"),
    ("\u264E", "Libra", "#43A047"),
    ("\u2650", "Sagittarius", "#8E24AA"),
    ("\u2653", "Pisces", "#1E63D6"),
]


def zodiac_face(glyph, name, colour_hex, index):
    colour = hex_rgb(colour_hex)
    surface, ctx = face_canvas(hex_rgb("#F7F4FF"), hex_rgb("#E9E3FA"), hex_rgb("#9C8FC9"))
    # A few faint stars behind the sign, the same sky on every card but shifted per sign.
    rng = random.Random(5000 + index)
    ctx.set_source_rgba(*hex_rgb("#B9AEE0"), 0.7)
    for _ in range(9):
        x, y = rng.uniform(22, FACE_W - 22), rng.uniform(22, FACE_H - 80)
        star_path(ctx, x, y, rng.uniform(4, 7), 2.2)
        ctx.fill()
    cy = 128
    ctx.arc(FACE_W / 2, cy, 88, 0, 2 * math.pi)
    ctx.set_source_rgb(*lighter(colour, 0.82))
    ctx.fill_preserve()
    ctx.set_line_width(6)
    ctx.set_source_rgb(*colour)
    ctx.stroke()
    # U+FE0E asks for the plain text form of the sign rather than an emoji; the outline is stroked
    # as well as filled so that the thin sign stays bold on a small card.
    ctx.new_path()
    text_path(ctx, glyph + "\uFE0E", SYMBOLS, 112, FACE_W / 2, cy, Pango.Weight.NORMAL)
    ctx.set_source_rgb(*darker(colour, 0.05))
    ctx.set_line_width(5)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.fill_preserve()
    ctx.stroke()
    label(ctx, name, darker(colour, 0.25), px=30)
    return surface


COLOURS = [
    ("Red", "#E53935"),
    ("Orange", "#FB8C00"),
    ("Yellow", "#FDD835"),
    ("Green", "#43A047"),
    ("Cyan", "#00BCD4"),
    ("Blue", "#1E56D6"),
    ("Purple", "#8E24AA"),
    ("Pink", "#F06292"),
]


def colour_face(name, colour_hex):
    colour = hex_rgb(colour_hex)
    surface, ctx = face_canvas(hex_rgb("#FFFFFF"), hex_rgb("#F3F3F3"), hex_rgb("#B5B5B5"))
    rounded_rect(ctx, 22, 22, FACE_W - 44, FACE_H - 96, 18)
    ctx.set_source(vertical_gradient(22, FACE_H - 74, lighter(colour, 0.12), darker(colour, 0.08)))
    ctx.fill_preserve()
    ctx.set_line_width(3)
    ctx.set_source_rgb(*darker(colour, 0.25))
    ctx.stroke()
    label(ctx, name, darker(colour, 0.3) if name != "Yellow" else hex_rgb("#9A7B00"), cy=FACE_H - 38)
    return surface


SHAPES = [
    ("Circle", "#E53935"),
    ("Square", "#1E63D6"),
    ("Triangle", "#2E9E44"),
    ("Star", "#F4B400"),
    ("Heart", "#EC407A"),
    ("Diamond", "#8E24AA"),
    ("Hexagon", "#FB8C00"),
    ("Moon", "#00A5B8"),
]


def crescent_path(ctx, cx, cy, r, offset, direction, inner_r):
    """A crescent: the circle (cx, cy, r) less a circle of inner_r whose centre lies offset away
    in the direction given in radians. Built from the two arcs between the circles' crossings."""
    x = (offset * offset + r * r - inner_r * inner_r) / (2 * offset)
    alpha = math.atan2(math.sqrt(r * r - x * x), x)
    beta = math.atan2(math.sqrt(r * r - x * x), x - offset)
    ix, iy = cx + offset * math.cos(direction), cy + offset * math.sin(direction)
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, direction + alpha, direction - alpha + 2 * math.pi)
    ctx.arc_negative(ix, iy, inner_r, direction - beta, direction + beta)
    ctx.close_path()


def shape_path(ctx, name, cx, cy, r):
    if name == "Circle":
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
    elif name == "Square":
        side = r * 1.78
        rounded_rect(ctx, cx - side / 2, cy - side / 2, side, side, 10)
    elif name == "Triangle":
        polygon_path(ctx, cx, cy + r * 0.18, r * 1.12, 3)
    elif name == "Star":
        star_path(ctx, cx, cy + 4, r * 1.08, r * 0.45)
    elif name == "Heart":
        heart_path(ctx, cx, cy + 6, r * 1.95)
    elif name == "Diamond":
        ctx.move_to(cx, cy - r * 1.12)
        ctx.line_to(cx + r * 0.78, cy)
        ctx.line_to(cx, cy + r * 1.12)
        ctx.line_to(cx - r * 0.78, cy)
        ctx.close_path()
    elif name == "Hexagon":
        polygon_path(ctx, cx, cy, r, 6, rotation=0)
    elif name == "Moon":
        crescent_path(ctx, cx, cy, r, r * 0.5, -0.45, r * 0.82)
    else:
        raise ValueError(name)


def shape_face(name, colour_hex):
    colour = hex_rgb(colour_hex)
    surface, ctx = face_canvas(hex_rgb("#FFFFFF"), hex_rgb("#F4F4EF"), hex_rgb("#B5B5B5"))
    cx, cy, r = FACE_W / 2, 130, 82
    ctx.save()
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    shape_path(ctx, name, cx, cy, r)
    ctx.set_source(vertical_gradient(cy - r, cy + r, lighter(colour, 0.15), darker(colour, 0.08)))
    ctx.fill_preserve()
    ctx.set_line_width(4)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_source_rgb(*darker(colour, 0.3))
    ctx.stroke()
    ctx.restore()
    label(ctx, name, darker(colour, 0.3))
    return surface


def card_back():
    surface, ctx = new_canvas(FACE_W, FACE_H)
    navy, teal, gold = hex_rgb("#1B3A6B"), hex_rgb("#2B6CB0"), hex_rgb("#F2C14E")
    rounded_rect(ctx, 2, 2, FACE_W - 4, FACE_H - 4, FACE_RADIUS)
    ctx.set_source(vertical_gradient(0, FACE_H, teal, navy))
    ctx.fill_preserve()
    ctx.set_line_width(3)
    ctx.set_source_rgb(*darker(navy, 0.35))
    ctx.stroke()

    # A lattice of small diamonds inside a gold frame.
    inset = 16
    ctx.save()
    rounded_rect(ctx, inset, inset, FACE_W - 2 * inset, FACE_H - 2 * inset, 12)
    ctx.clip()
    step = 24
    for row in range(-1, FACE_H // step + 2):
        for col in range(-1, FACE_W // step + 2):
            x = col * step + (step / 2 if row % 2 else 0)
            y = row * step
            ctx.move_to(x, y - 8)
            ctx.line_to(x + 6, y)
            ctx.line_to(x, y + 8)
            ctx.line_to(x - 6, y)
            ctx.close_path()
    ctx.set_source_rgba(1, 1, 1, 0.16)
    ctx.fill()
    ctx.restore()
    rounded_rect(ctx, inset, inset, FACE_W - 2 * inset, FACE_H - 2 * inset, 12)
    ctx.set_line_width(4)
    ctx.set_source_rgb(*gold)
    ctx.stroke()

    # A medallion in the middle.
    cx, cy = FACE_W / 2, FACE_H / 2
    ctx.arc(cx, cy, 52, 0, 2 * math.pi)
    ctx.set_source_rgb(*navy)
    ctx.fill_preserve()
    ctx.set_line_width(4)
    ctx.set_source_rgb(*gold)
    ctx.stroke()
    star_path(ctx, cx, cy + 3, 38, 16)
    ctx.set_source_rgb(*gold)
    ctx.fill()
    return surface


# The families of faces: file names by face index, and the thumbnail of the style.
def make_faces():
    families = {}

    families["card"] = [playing_card_face(rank, suit) for rank, suit in PLAYING_CARDS]
    families["animal"] = [
        emoji_face(e, n, hex_rgb("#F5FCEB"), hex_rgb("#DDF2C8"), hex_rgb("#8DBF68"), hex_rgb("#3F6E1F"))
        for e, n in ANIMALS
    ]
    families["emoji"] = [
        emoji_face(e, None, hex_rgb("#F4F1FF"), hex_rgb("#E0DAFA"), hex_rgb("#9A8FD0"), None) for e in EMOJI_FACES
    ]
    families["flags"] = [
        emoji_face(e, n, hex_rgb("#F3F6FA"), hex_rgb("#DFE6EF"), hex_rgb("#8C9BB0"), hex_rgb("#34465E"), 170)
        for e, n in FLAGS
    ]
    families["sea"] = [
        emoji_face(e, n, hex_rgb("#EAF9FD"), hex_rgb("#C4ECF6"), hex_rgb("#5FB3CC"), hex_rgb("#0E5B73"))
        for e, n in SEA_ANIMALS
    ]
    families["zodiac"] = [zodiac_face(g, n, c, i) for i, (g, n, c) in enumerate(ZODIAC)]
    families["colour"] = [colour_face(n, c) for n, c in COLOURS]
    families["shape"] = [shape_face(n, c) for n, c in SHAPES]
    return families


# index, family, face file name for face i, thumbnail file, thumbnail background, faces shown
STYLES = [
    (0, "card", "GameType6.{}.png", "GameType.6.png", ("#1F8A4C", "#0B4F2A"), (0, 1, 3)),
    (1, "animal", "GameType4.{}.png", "GameType.4.png", ("#9CCC65", "#33691E"), (2, 0, 5)),
    (2, "emoji", "GameType8.{}.png", "GameType.8.png", ("#FFB300", "#F4511E"), (1, 0, 3)),
    (3, "flags", "GameType7.{}.png", "GameType.7.png", ("#5C6BC0", "#1A237E"), (1, 0, 3)),
    (4, "sea", "GameType5.{}.png", "GameType.5.png", ("#29B6F6", "#01579B"), (0, 1, 3)),
    (5, "zodiac", "Card{}.png", "GameType.1.png", ("#7E57C2", "#311B92"), (4, 0, 7)),
    (6, "colour", "GameType2.{}.png", "GameType.2.png", ("#F06292", "#6A1B9A"), (0, 5, 2)),
    (7, "shape", "GameType3.{}.png", "GameType.3.png", ("#26C6DA", "#00695C"), (3, 0, 4)),
]


def thumbnail(faces, shown, colours):
    surface, ctx = new_canvas(THUMB_SIZE, THUMB_SIZE)
    top, bottom = hex_rgb(colours[0]), hex_rgb(colours[1])
    rounded_rect(ctx, 0, 0, THUMB_SIZE, THUMB_SIZE, 40)
    gradient = cairo.RadialGradient(THUMB_SIZE / 2, THUMB_SIZE * 0.35, 30, THUMB_SIZE / 2, THUMB_SIZE / 2, THUMB_SIZE * 0.75)
    gradient.add_color_stop_rgb(0, *lighter(top, 0.2))
    gradient.add_color_stop_rgb(1, *bottom)
    ctx.set_source(gradient)
    ctx.fill()

    # Soft rays behind the fan.
    ctx.save()
    rounded_rect(ctx, 0, 0, THUMB_SIZE, THUMB_SIZE, 40)
    ctx.clip()
    ctx.translate(THUMB_SIZE / 2, THUMB_SIZE * 0.55)
    for i in range(12):
        ctx.rotate(2 * math.pi / 12)
        ctx.move_to(0, 0)
        ctx.line_to(THUMB_SIZE, -THUMB_SIZE * 0.13)
        ctx.line_to(THUMB_SIZE, THUMB_SIZE * 0.13)
        ctx.close_path()
    ctx.set_source_rgba(1, 1, 1, 0.08)
    ctx.fill()
    ctx.restore()

    # Two faces tilted to the sides, the third upright in front of them.
    scale = 0.8
    placements = ((-112, 262, -16, shown[1]), (112, 262, 16, shown[2]), (0, 240, 0, shown[0]))
    for dx, cy, angle, face_index in placements:
        ctx.save()
        ctx.translate(THUMB_SIZE / 2 + dx, cy)
        ctx.rotate(math.radians(angle))
        ctx.translate(-FACE_W * scale / 2, -FACE_H * scale / 2)
        rounded_rect(ctx, 5, 8, FACE_W * scale, FACE_H * scale, FACE_RADIUS * scale)
        ctx.set_source_rgba(0, 0, 0, 0.3)
        ctx.fill()
        ctx.scale(scale, scale)
        ctx.set_source_surface(faces[face_index], 0, 0)
        ctx.get_source().set_filter(cairo.FILTER_BEST)
        ctx.paint()
        ctx.restore()
    return surface


# --------------------------------------------------------------------------------------------------
# Icons for the menu and the board


def speaker_path(ctx, cx, cy, s):
    """A speaker about s tall, its body left of cx."""
    ctx.move_to(cx - s * 0.55, cy - s * 0.17)
    ctx.line_to(cx - s * 0.32, cy - s * 0.17)
    ctx.line_to(cx - s * 0.02, cy - s * 0.45)
    ctx.line_to(cx - s * 0.02, cy + s * 0.45)
    ctx.line_to(cx - s * 0.32, cy + s * 0.17)
    ctx.line_to(cx - s * 0.55, cy + s * 0.17)
    ctx.close_path()


def draw_speaker(ctx, cx, cy, s, rgb, muted):
    ctx.save()
    ctx.set_source_rgb(*rgb)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    speaker_path(ctx, cx - s * 0.05, cy, s)
    ctx.fill_preserve()
    ctx.set_line_width(s * 0.06)
    ctx.stroke()
    ctx.set_line_width(s * 0.085)
    if muted:
        x0 = cx + s * 0.15
        d = s * 0.22
        ctx.move_to(x0, cy - d)
        ctx.line_to(x0 + 2 * d, cy + d)
        ctx.move_to(x0 + 2 * d, cy - d)
        ctx.line_to(x0, cy + d)
        ctx.stroke()
    else:
        for radius in (s * 0.25, s * 0.45):
            ctx.arc(cx - s * 0.02, cy, radius, -math.pi / 4, math.pi / 4)
            ctx.stroke()
    ctx.restore()


def draw_notes(ctx, cx, cy, s, rgb):
    """Two beamed eighth notes about s tall, centred on (cx, cy)."""
    ctx.save()
    ctx.set_source_rgb(*rgb)
    head_rx, head_ry = s * 0.16, s * 0.12
    left_x, right_x = cx - s * 0.2, cx + s * 0.3
    left_y, right_y = cy + s * 0.3, cy + s * 0.22
    for x, y in ((left_x, left_y), (right_x, right_y)):
        ctx.save()
        ctx.translate(x, y)
        ctx.rotate(-0.4)
        ctx.scale(head_rx, head_ry)
        ctx.arc(0, 0, 1, 0, 2 * math.pi)
        ctx.restore()
        ctx.fill()
    stem = s * 0.07
    top_left, top_right = cy - s * 0.38, cy - s * 0.46
    ctx.rectangle(left_x + head_rx * 0.72 - stem, top_left, stem, left_y - top_left)
    ctx.rectangle(right_x + head_rx * 0.72 - stem, top_right, stem, right_y - top_right)
    ctx.fill()
    beam = s * 0.15
    x0, x1 = left_x + head_rx * 0.72 - stem, right_x + head_rx * 0.72
    ctx.move_to(x0, top_left)
    ctx.line_to(x1, top_right)
    ctx.line_to(x1, top_right + beam)
    ctx.line_to(x0, top_left + beam)
    ctx.close_path()
    ctx.fill()
    ctx.restore()


def draw_slash(ctx, size, rgb, outline):
    """The diagonal bar that crosses out an icon, with an outline in the button's colour."""
    ctx.save()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    a, b = size * 0.24, size * 0.76
    ctx.move_to(a, a)
    ctx.line_to(b, b)
    ctx.set_line_width(size * 0.13)
    ctx.set_source_rgb(*outline)
    ctx.stroke_preserve()
    ctx.set_line_width(size * 0.065)
    ctx.set_source_rgb(*rgb)
    ctx.stroke()
    ctx.restore()


def round_toggle(kind, off):
    size = 200
    surface, ctx = new_canvas(size, size)
    base = hex_rgb("#8E44AD") if kind == "music" else hex_rgb("#1E88E5")
    if off:
        base = mix(base, hex_rgb("#8A8A8A"), 0.55)
    ctx.arc(size / 2, size / 2, size / 2 - 2, 0, 2 * math.pi)
    ctx.set_source(vertical_gradient(0, size, lighter(base, 0.25), darker(base, 0.12)))
    ctx.fill_preserve()
    ctx.set_line_width(4)
    ctx.set_source_rgb(*darker(base, 0.3))
    ctx.stroke()
    ctx.arc(size / 2, size / 2, size / 2 - 14, 0, 2 * math.pi)
    ctx.set_line_width(3)
    ctx.set_source_rgba(1, 1, 1, 0.35)
    ctx.stroke()
    white = (1.0, 1.0, 1.0)
    if kind == "music":
        draw_notes(ctx, size / 2, size / 2, size * 0.55, white)
    else:
        draw_speaker(ctx, size / 2 + 4, size / 2, size * 0.55, white, muted=False)
    if off:
        draw_slash(ctx, size, hex_rgb("#FF5252"), darker(base, 0.1))
    return surface


def button_icon(ctx, kind, cx, cy, s):
    white = (1.0, 1.0, 1.0)
    ctx.save()
    ctx.set_source_rgb(*white)
    if kind == "play":
        ctx.move_to(cx - s * 0.32, cy - s * 0.42)
        ctx.line_to(cx + s * 0.45, cy)
        ctx.line_to(cx - s * 0.32, cy + s * 0.42)
        ctx.close_path()
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_line_width(s * 0.1)
        ctx.fill_preserve()
        ctx.stroke()
    elif kind == "highscores":
        # A trophy: cup, handles, stem and base.
        ctx.move_to(cx - s * 0.34, cy - s * 0.45)
        ctx.line_to(cx + s * 0.34, cy - s * 0.45)
        ctx.curve_to(cx + s * 0.34, cy + s * 0.05, cx + s * 0.15, cy + s * 0.15, cx, cy + s * 0.15)
        ctx.curve_to(cx - s * 0.15, cy + s * 0.15, cx - s * 0.34, cy + s * 0.05, cx - s * 0.34, cy - s * 0.45)
        ctx.close_path()
        ctx.fill()
        ctx.set_line_width(s * 0.08)
        for side in (-1, 1):
            ctx.arc(cx + side * s * 0.36, cy - s * 0.22, s * 0.15, -math.pi / 2, math.pi / 2)
            if side < 0:
                ctx.new_path()
                ctx.arc(cx - s * 0.36, cy - s * 0.22, s * 0.15, math.pi / 2, 3 * math.pi / 2)
            ctx.stroke()
        ctx.rectangle(cx - s * 0.06, cy + s * 0.1, s * 0.12, s * 0.2)
        ctx.fill()
        rounded_rect(ctx, cx - s * 0.26, cy + s * 0.28, s * 0.52, s * 0.16, s * 0.04)
        ctx.fill()
    elif kind == "share":
        points = [(cx + s * 0.3, cy - s * 0.32), (cx - s * 0.3, cy), (cx + s * 0.3, cy + s * 0.32)]
        ctx.set_line_width(s * 0.09)
        ctx.move_to(*points[0])
        ctx.line_to(*points[1])
        ctx.line_to(*points[2])
        ctx.stroke()
        for x, y in points:
            ctx.arc(x, y, s * 0.15, 0, 2 * math.pi)
            ctx.fill()
    elif kind == "rate":
        star_path(ctx, cx, cy + s * 0.04, s * 0.5, s * 0.21)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_line_width(s * 0.06)
        ctx.fill_preserve()
        ctx.stroke()
    ctx.restore()


MENU_BUTTONS = [
    ("menu-play.png", "play", "Play", "#43A047"),
    ("menu-highscores.png", "highscores", "High Scores", "#FB8C00"),
    ("menu-share.png", "share", "Share", "#1E88E5"),
    ("menu-rate.png", "rate", "Rate", "#D81B60"),
]


def menu_button(kind, text, colour_hex):
    width, height = 600, 150
    surface, ctx = new_canvas(width, height)
    base = hex_rgb(colour_hex)
    # A darker lip under the button makes it look pressable.
    rounded_rect(ctx, 4, 12, width - 8, height - 16, 44)
    ctx.set_source_rgb(*darker(base, 0.35))
    ctx.fill()
    rounded_rect(ctx, 4, 4, width - 8, height - 20, 44)
    ctx.set_source(vertical_gradient(4, height - 16, lighter(base, 0.28), base))
    ctx.fill_preserve()
    ctx.set_line_width(3)
    ctx.set_source_rgb(*darker(base, 0.2))
    ctx.stroke()
    # Gloss on the upper half.
    rounded_rect(ctx, 18, 10, width - 36, (height - 20) * 0.42, 30)
    ctx.set_source_rgba(1, 1, 1, 0.16)
    ctx.fill()

    centre_y = (height - 16) / 2 + 4
    button_icon(ctx, kind, 92, centre_y, 74)
    px = fit_label(ctx, text, SANS, 62, width - 210)
    text_x = (width + 150) / 2
    draw_text(ctx, text, SANS, px, text_x + 2, centre_y + 3, darker(base, 0.45), by_ink=False, alpha=0.6)
    draw_text(ctx, text, SANS, px, text_x, centre_y, (1.0, 1.0, 1.0), by_ink=False)
    return surface


def title_image():
    width, height = 900, 300
    surface, ctx = new_canvas(width, height)
    # Two cards behind the word, one face down and one showing a heart.
    card_scale = 0.55
    for angle, x, back in ((-14, 100, True), (14, 800, False)):
        ctx.save()
        ctx.translate(x, 150)
        ctx.rotate(math.radians(angle))
        ctx.translate(-FACE_W * card_scale / 2, -FACE_H * card_scale / 2)
        ctx.scale(card_scale, card_scale)
        rounded_rect(ctx, 6, 10, FACE_W, FACE_H, FACE_RADIUS)
        ctx.set_source_rgba(0, 0, 0, 0.25)
        ctx.fill()
        ctx.set_source_surface(card_back() if back else playing_card_face("A", "\u2665"), 0, 0)
        ctx.paint()
        ctx.restore()

    letters = "Lumaro"
    colours = ["#E53935", "#FB8C00", "#FDD835", "#43A047", "#1E88E5", "#8E24AA"]
    px = 128
    layouts = [text_layout(ctx, ch, SANS, px, Pango.Weight.HEAVY) for ch in letters]
    widths = [layout.get_pixel_extents()[1].width for layout in layouts]
    spacing = -4
    total = sum(widths) + spacing * (len(letters) - 1)
    x = (width - total) / 2
    for ch, w, colour_hex, i in zip(letters, widths, colours, range(len(letters))):
        cx = x + w / 2
        cy = 150 + (-8 if i % 2 else 8)
        colour = hex_rgb(colour_hex)
        for dx, dy, stroke, rgb in ((6, 8, 22, (0.12, 0.12, 0.2)), (0, 0, 18, (1.0, 1.0, 1.0))):
            ctx.save()
            ctx.new_path()
            text_path(ctx, ch, SANS, px, cx + dx, cy + dy, Pango.Weight.HEAVY)
            ctx.set_line_join(cairo.LINE_JOIN_ROUND)
            ctx.set_line_width(stroke)
            ctx.set_source_rgb(*rgb)
            ctx.stroke_preserve()
            ctx.fill()
            ctx.restore()
        ctx.new_path()
        text_path(ctx, ch, SANS, px, cx, cy, Pango.Weight.HEAVY)
        ctx.set_source(vertical_gradient(cy - 60, cy + 60, lighter(colour, 0.2), darker(colour, 0.1)))
        ctx.fill()
        x += w + spacing
    return surface


def bar_icon(kind):
    """White icons on transparent for the board's bar, 90 x 90."""
    size = 90
    surface, ctx = new_canvas(size, size)
    white = (1.0, 1.0, 1.0)
    if kind == "sound":
        draw_speaker(ctx, size / 2 + 2, size / 2, size * 0.72, white, muted=False)
    elif kind == "sound-off":
        draw_speaker(ctx, size / 2 - 4, size / 2, size * 0.72, white, muted=True)
    elif kind == "music":
        draw_notes(ctx, size / 2, size / 2, size * 0.78, white)
    elif kind == "music-off":
        # The same notes crossed out by a white bar, cut free from them by a clear outline.
        draw_notes(ctx, size / 2, size / 2, size * 0.78, white)
        ctx.save()
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        a, b = size * 0.18, size * 0.82
        ctx.move_to(a, a)
        ctx.line_to(b, b)
        ctx.set_operator(cairo.OPERATOR_CLEAR)
        ctx.set_line_width(size * 0.17)
        ctx.stroke_preserve()
        ctx.set_operator(cairo.OPERATOR_OVER)
        ctx.set_source_rgb(*white)
        ctx.set_line_width(size * 0.08)
        ctx.stroke()
        ctx.restore()
    elif kind == "quit":
        ctx.set_source_rgb(*white)
        ctx.set_line_width(7)
        ctx.arc(size / 2, size / 2, size * 0.4, 0, 2 * math.pi)
        ctx.stroke()
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_line_width(9)
        d = size * 0.16
        ctx.move_to(size / 2 - d, size / 2 - d)
        ctx.line_to(size / 2 + d, size / 2 + d)
        ctx.move_to(size / 2 + d, size / 2 - d)
        ctx.line_to(size / 2 - d, size / 2 + d)
        ctx.stroke()
    return surface


def board_background():
    width, height = 750, 1334
    surface, ctx = new_canvas(width, height)
    ctx.set_source(vertical_gradient(0, height, hex_rgb("#1F7A4A"), hex_rgb("#0E4A2C")))
    ctx.paint()
    # A quiet pattern of small suits, in rows offset by half a step.
    suits = ["\u2660", "\u2665", "\u2666", "\u2663"]
    step = 94
    for row in range(height // step + 2):
        for col in range(width // step + 2):
            x = col * step + (step / 2 if row % 2 else 0)
            y = row * step + step / 2
            draw_text(ctx, suits[(row + col) % 4], SUITS_FONT, 30, x, y, (1.0, 1.0, 1.0), alpha=0.06)
    return surface


# --------------------------------------------------------------------------------------------------


def main():
    default_out = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "game", "resources"))
    parser = argparse.ArgumentParser(description="Draws Lumaro's pictures.")
    parser.add_argument("--out", default=default_out, help="folder to write into (default: game/resources)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    written = []

    def save(surface, name):
        path = os.path.join(args.out, name)
        surface.write_to_png(path)
        written.append(path)

    families = make_faces()
    for _, family, face_name, thumb_name, thumb_colours, shown in STYLES:
        faces = families[family]
        for i, face in enumerate(faces):
            save(face, face_name.format(i))
        save(thumbnail(faces, shown, thumb_colours), thumb_name)
    save(card_back(), "CardBack.png")

    save(title_image(), "title.png")
    for file_name, kind, text, colour in MENU_BUTTONS:
        save(menu_button(kind, text, colour), file_name)
    save(round_toggle("music", off=False), "music-on.png")
    save(round_toggle("music", off=True), "music-off.png")
    save(round_toggle("sound", off=False), "sound-on.png")
    save(round_toggle("sound", off=True), "sound-off-menu.png")

    save(bar_icon("sound"), "sound.png")
    save(bar_icon("sound-off"), "sound-off.png")
    save(bar_icon("quit"), "quit.png")
    save(bar_icon("music"), "music-small.png")
    save(bar_icon("music-off"), "music-small-off.png")
    save(board_background(), "board-background.png")

    total = sum(os.path.getsize(p) for p in written)
    print(f"make_art: wrote {len(written)} images, {total / 1024:.0f} KiB, into {args.out}")


if __name__ == "__main__":
    main()
