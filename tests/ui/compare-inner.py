# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""Whether a host's screenshot shows a UI as the test host shows it: the
part of OUTER at (X, Y) of INNER's size against INNER, with at least SHARE
of the pixels no more than 24 shades apart (the pictures' tolerance).
    compare-inner.py OUTER X Y INNER SHARE"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "modgui"))
import pictures  # noqa: E402

outer_path, x, y, inner_path, share = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], float(sys.argv[5])
outer, inner = pictures.read(outer_path), pictures.read(inner_path)
part = outer.crop((x, y, x + inner.width, y + inner.height))
apart = pictures.pixels_apart(part, inner, 24)
total = inner.width * inner.height
same = 1 - apart / total
print("%s: %.1f %% of the UI's %dx%d pixels at %d,%d as the test host shows them (at least %.1f %% wanted)"
      % (os.path.basename(outer_path), 100 * same, inner.width, inner.height, x, y, 100 * share))
sys.exit(0 if same >= share else 1)
