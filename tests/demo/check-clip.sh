#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The README links docs/demo-before-after.ogg as what `make demo` writes, with
# its length and size, which this test checks; and it compares the clip with the
# one the demo encoded with this build
# (run-demo.sh), so that it cannot go stale when the engine or the demo
# changes. Ogg Vorbis is lossy: two encoders (another libvorbis, another
# quality) give other samples for the same sound, further apart than a stereo
# phase of 80° instead of 90° puts them, so samples are not compared. Both
# clips are decoded by this machine's sox and drawn as spectrograms over
# 0..6 kHz, where the notches move, 20 columns a second, in grey shades of
# 0.3 dB; all but 0.5 % of the pixels must be within 24 shades (7 dB) of each
# other. Encodings of the same sound at Vorbis qualities 2 to 6 stay under
# 0.05 %; the demo's clip with a stereo phase of 80° gives 1.4 %, with its
# phased part from second 1.5 instead of 2 26 %, with the input in place of the
# output 24 %; a clip of another length or rate fails before any picture.
# After an intended change of the sound or of the demo:
#   make demo && cp demo/out/before-after.ogg docs/demo-before-after.ogg
#   check-clip.sh SOURCE_DIR DEMO_DIR
set -eu
src=$1
dir=$2
committed=$src/docs/demo-before-after.ogg

# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
[ -f "$dir.log" ] || skip "the demo did not run (see demo.run)"
# Pillow reads the pictures (python3-pil).
needs_python PIL
needs sox soxi
fresh=$dir/before-after.ogg
stale() {
    echo "FAIL: $committed is not what make demo writes now ($*); if the sound or the demo changed on purpose, run" >&2
    echo "    make demo && cp demo/out/before-after.ogg docs/demo-before-after.ogg" >&2
    exit 1
}
[ -s "$committed" ] || stale "missing or empty"
for q in r c s; do
    want=$(soxi -V1 -$q "$fresh")
    got=$(soxi -V1 -$q "$committed")
    [ "$want" = "$got" ] || stale "soxi -$q: $got, the demo's $want"
done

# What the README says of it: "(Ogg Vorbis, SECONDS s, SIZE KB)", a kilobyte
# 1000 bytes.
said=$(tr '\n' ' ' <"$src/README.md" | tr -s ' ' |
    sed -n 's/.*(docs\/demo-before-after\.ogg) (Ogg Vorbis, \([0-9.]*\) s, \([0-9]*\) KB).*/\1 \2/p')
[ -n "$said" ] || { echo "FAIL: README.md does not give the clip's length and size as (Ogg Vorbis, N s, N KB)" >&2; exit 1; }
awk -v said="$said" -v frames="$(soxi -V1 -s "$committed")" -v rate="$(soxi -V1 -r "$committed")" \
    -v bytes="$(wc -c <"$committed")" 'BEGIN {
    split(said, s, " ")
    seconds = frames / rate
    if (s[1] - seconds > 0.005 || seconds - s[1] > 0.005) {
        printf "FAIL: README.md calls the clip %s s long; it is %.3f s\n", s[1], seconds; exit 1 }
    if (s[2] - bytes / 1000 > 0.5 || bytes / 1000 - s[2] > 0.5) {
        printf "FAIL: README.md says the clip has %s KB; it has %d bytes\n", s[2], bytes; exit 1 }
}' >&2 || exit 1

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-check-clip.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
draw() { sox -V1 "$1" -n rate 12k spectrogram -m -r -X 20 -y 129 -z 75 -o "$2"; }
draw "$committed" "$tmp/committed.png"
draw "$fresh" "$tmp/fresh.png"
if ! "$python" - "$tmp/committed.png" "$tmp/fresh.png" <<'PY'; then
import sys
from PIL import Image, ImageChops

want, got = (Image.open(path).convert("L") for path in sys.argv[1:3])
if want.size != got.size:
    sys.exit("the spectrograms are %dx%d and %dx%d" % (want.size + got.size))
apart = ImageChops.difference(want, got).point(lambda shades: 255 if shades > 24 else 0).histogram()[255]
total = want.width * want.height
print("%d of %d pixels of the spectrograms more than 24 shades apart" % (apart, total))
sys.exit(0 if apart * 200 <= total else 1)
PY
    stale "its spectrogram differs"
fi
echo "$committed sounds as what make demo encodes"
