#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The inline display's pictures, drawn through the built modules as Ardour
# asks for them (vorna-display-pictures), against the committed ones in
# tests/display/pictures/: what they show, pixel by pixel with the demo
# picture's tolerance (all but 0.1 % of the pixels within 24 of 255 shades per
# colour), not the PNG files' bytes. The same set on both sides: a picture
# added or gone fails. After an intended change of a picture:
#   make inline-display-pictures
# which runs this with --update and writes them into the source tree.
#   check-pictures.sh SOURCE_DIR vorna-display-pictures OUT_DIR [--update]
set -eu
src=$1
tool=$2
out=$3
update=${4:-}

# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
needs_python PIL
rm -rf "$out"
mkdir -p "$out"
# shellcheck disable=SC2086 # the emulator's words, empty natively
${VORNA_EMULATOR:-} "$tool" "$out"

if ! "$python" - "$src/tests/display/pictures" "$out" "$update" <<'PY'; then
import functools, os, sys
from PIL import Image, ImageChops

committed, drawn, update = sys.argv[1:4]
names = sorted(f[:-4] for f in os.listdir(drawn) if f.endswith(".ppm"))
if update == "--update":
    os.makedirs(committed, exist_ok=True)
    for f in os.listdir(committed):
        if f.endswith(".png") and f[:-4] not in names:
            os.remove(os.path.join(committed, f))
    for name in names:
        Image.open(os.path.join(drawn, name + ".ppm")).save(
            os.path.join(committed, name + ".png"), optimize=True)
        print("wrote tests/display/pictures/%s.png" % name)
    sys.exit(0)
have = sorted(f[:-4] for f in os.listdir(committed) if f.endswith(".png"))
if have != names:
    sys.exit("committed pictures %s, drawn %s" % (have, names))
failed = False
for name in names:
    want = Image.open(os.path.join(committed, name + ".png")).convert("RGB")
    got = Image.open(os.path.join(drawn, name + ".ppm")).convert("RGB")
    if want.size != got.size:
        print("%s: the pictures are %dx%d and %dx%d" % ((name,) + want.size + got.size))
        failed = True
        continue
    furthest = functools.reduce(ImageChops.lighter, ImageChops.difference(want, got).split())
    apart = furthest.point(lambda shades: 255 if shades > 24 else 0).histogram()[255]
    total = want.width * want.height
    print("%s: %d of %d pixels more than a few shades apart" % (name, apart, total))
    failed = failed or apart > total // 1000
sys.exit(1 if failed else 0)
PY
    echo "FAIL: tests/display/pictures are not what the inline display draws now; if a picture changed on purpose, run" >&2
    echo "    make inline-display-pictures" >&2
    exit 1
fi
