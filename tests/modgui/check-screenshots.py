# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""The committed screenshots and thumbnails are what the pedals look like now:
each, in its GUI bundle's source (where the README shows the screenshots too),
against what modgui.render drew, pixel by pixel within a tolerance (no more
than 0.1 % of the pixels more than 24 shades apart), as the demo's picture is
checked, so that another Chromium's or libpng's bytes do not fail it while a
moved knob does. Each picture of a pedal that the README shows is one of them.
After an intended change of a pedal: make modgui.
    check-screenshots.py SOURCE_DIR RENDER_DIR"""
import json
import os
import re
import sys

import pictures

SOURCE, OUT = sys.argv[1:3]


def in_bundle(path):
    """The path's bundle folder and the rest, e.g. x.lv2/modgui/y.png."""
    parts = path.split(os.sep)
    last = max(i for i, part in enumerate(parts) if part.endswith(".lv2"))
    return os.path.join(*parts[last:])


problems, checked = [], set()
for name in open(os.path.join(OUT, "done")).read().split():
    gui = json.load(open(os.path.join(OUT, name, "data.json")))["gui"]
    for key in ("screenshot", "thumbnail"):
        fresh = os.path.join(OUT, name, os.path.basename(gui[key]))
        path = os.path.join(SOURCE, "modgui", in_bundle(gui[key]))
        drawn = pictures.read(fresh)
        shown = os.path.relpath(path, SOURCE)
        checked.add(shown)
        if not os.path.isfile(path):
            problems.append(shown + " is missing")
            continue
        picture = pictures.read(path)
        if key == "thumbnail" and (picture.width > 256 or picture.height > 64):
            problems.append("%s is %dx%d, more than 256x64" % ((shown,) + picture.size))
        try:
            apart = pictures.pixels_apart(picture, drawn, 24)
        except ValueError as error:
            problems.append("%s: %s" % (shown, error))
            continue
        total = drawn.width * drawn.height
        print("%s: %d of %d pixels more than a few shades apart" % (shown, apart, total))
        if apart > total // 1000:
            problems.append(shown + " is not what the pedal looks like now")
for shown in re.findall(r"!\[[^]]*\]\(([^)]*modgui[^)]*\.png)\)", open(os.path.join(SOURCE, "README.md")).read()):
    if os.path.normpath(shown) not in checked:
        problems.append("the README shows %s, which is no pedal's screenshot or thumbnail" % shown)
for problem in problems:
    print("FAIL: " + problem, file=sys.stderr)
if problems:
    print("FAIL: if the pedals changed on purpose, run: make modgui", file=sys.stderr)
    sys.exit(1)
print("the committed screenshots and thumbnails show the pedals as they are")
