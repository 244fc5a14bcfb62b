# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""The pictures the pedals' checks read, through Pillow (python3-pil; check.sh
skips without it)."""
from PIL import Image, ImageMath


def read(path):
    """The picture as 8-bit RGBA."""
    with Image.open(path) as picture:
        return picture.convert("RGBA")


def pixels_apart(first, second, shades):
    """How many pixels of two same-sized pictures differ by more than shades in
    any channel, colours taken premultiplied (a transparent pixel has no colour):
    in 32-bit integers, so that no rounding of the premultiplied colours moves a
    pixel across the line."""
    if first.size != second.size:
        raise ValueError("the pictures are %dx%d and %dx%d" % (first.size + second.size))
    bands = dict(zip(("r1", "g1", "b1", "a1"), first.split()))
    bands.update(zip(("r2", "g2", "b2", "a2"), second.split()))
    apart = ImageMath.eval("(abs(a1 - a2) > shades) | (abs(r1 * a1 - r2 * a2) > most)"
                           " | (abs(g1 * a1 - g2 * a2) > most) | (abs(b1 * a1 - b2 * a2) > most)",
                           bands, shades=shades, most=shades * 255)
    # Each pixel is 1 where apart, 0 elsewhere.
    return apart.convert("L").histogram()[1]
