#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The README shows docs/demo-spectrogram.png as what `make demo` draws: this test
# compares it with what the demo drew with this build (run-demo.sh), so the
# picture cannot go stale when the engine changes. It compares what the picture
# shows, pixel by pixel with a tolerance, not the PNG's bytes, which a new
# libpng or sox may write differently. After an intended change of the sound:
#   make demo && cp demo/out/spectrogram.png docs/demo-spectrogram.png
# The committed picture comes from the AVX2 + FMA kernel; the baseline kernel
# rounds differently (some 140 of 480,000 pixels one shade apart), so processors
# without AVX2 and FMA skip, and so do emulated runs (VORNA_EMULATOR set), where
# /proc/cpuinfo tells of this machine, not of the emulated processor: the
# picture is checked natively, and demo.end_to_end still checks the demo there.
#   check-picture.sh SOURCE_DIR DEMO_DIR
set -eu
src=$1
dir=$2

# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
[ -f "$dir.log" ] || skip "the demo did not run (see demo.run)"
if [ -n "${VORNA_EMULATOR:-}" ]; then
    echo "skipped under emulation ($VORNA_EMULATOR): the picture is checked natively"
    exit 77
fi
# Pillow decodes the pictures (python3-pil). Asked for before the processor,
# whose skip is by design, so that a missing package is named on any processor.
needs_python PIL
for flag in avx2 fma; do
    grep -qw "$flag" /proc/cpuinfo 2>/dev/null ||
        { echo "skipped: the committed picture is the AVX2 + FMA kernel's, and this processor lacks $flag"; exit 77; }
done

# Both pictures decoded to colours; they must be the same size, and all but a
# few pixels (0.1 %) within a few shades (24 of 255 per colour) of each other.
if ! "$python" - "$src/docs/demo-spectrogram.png" "$dir/spectrogram.png" <<'PY'; then
import functools, sys
from PIL import Image, ImageChops

want, got = (Image.open(path).convert("RGBA") for path in sys.argv[1:3])
if want.size != got.size:
    sys.exit("the pictures are %dx%d and %dx%d" % (want.size + got.size))
# Per pixel, its channel furthest from the other picture's.
furthest = functools.reduce(ImageChops.lighter, ImageChops.difference(want, got).split())
apart = furthest.point(lambda shades: 255 if shades > 24 else 0).histogram()[255]
total = want.width * want.height
print("%d of %d pixels more than a few shades apart" % (apart, total))
sys.exit(0 if apart <= total // 1000 else 1)
PY
    echo "FAIL: docs/demo-spectrogram.png is not what make demo draws now; if the sound changed on purpose, run" >&2
    echo "    make demo && cp demo/out/spectrogram.png docs/demo-spectrogram.png" >&2
    exit 1
fi
echo "docs/demo-spectrogram.png shows what make demo draws"
