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
for flag in avx2 fma; do
    grep -qw "$flag" /proc/cpuinfo 2>/dev/null ||
        { echo "skipped: the committed picture is the AVX2 + FMA kernel's, and this processor lacks $flag"; exit 77; }
done
needs python3

# Both pictures decoded to colours; they must be the same size, and all but a
# few pixels (0.1 %) within a few shades (24 of 255 per colour) of each other.
if ! python3 - "$src/docs/demo-spectrogram.png" "$dir/spectrogram.png" <<'PY'; then
import struct, sys, zlib

def decode(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(path + ": not a PNG")
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if depth != 8 or interlace != 0:
        sys.exit(path + ": only 8-bit, not interlaced, is decoded here")
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    if colour == 3:
        return width, height, [[palette[i] for i in row] for row in rows]
    return width, height, [[tuple(row[x:x + channels]) for x in range(0, stride, channels)] for row in rows]

w1, h1, want = decode(sys.argv[1])
w2, h2, got = decode(sys.argv[2])
if (w1, h1) != (w2, h2):
    sys.exit("the pictures are %dx%d and %dx%d" % (w1, h1, w2, h2))
apart = sum(1 for y in range(h1) for x in range(w1)
            if max(abs(p - q) for p, q in zip(want[y][x], got[y][x])) > 24)
print("%d of %d pixels more than a few shades apart" % (apart, w1 * h1))
sys.exit(0 if apart <= w1 * h1 // 1000 else 1)
PY
    echo "FAIL: docs/demo-spectrogram.png is not what make demo draws now; if the sound changed on purpose, run" >&2
    echo "    make demo && cp demo/out/spectrogram.png docs/demo-spectrogram.png" >&2
    exit 1
fi
echo "docs/demo-spectrogram.png shows what make demo draws"
