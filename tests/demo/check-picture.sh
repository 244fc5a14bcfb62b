#!/bin/sh
# The README shows docs/demo-spectrogram.png as what `make demo` draws: this test
# draws it again with this build and wants the same bytes, so the picture cannot
# go stale when the engine changes. After an intended change of the sound:
#   make demo && cp demo/out/spectrogram.png docs/demo-spectrogram.png
# The committed picture comes from the AVX2 + FMA kernel; the baseline kernel
# rounds differently (some 140 of 480,000 pixels one shade apart), so processors
# without AVX2 and FMA skip, and so do emulated runs (VORNA_EMULATOR set), where
# /proc/cpuinfo tells of this machine, not of the emulated processor: the
# picture is checked natively, and demo.end_to_end still runs the demo there.
#   check-picture.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$2

if [ ! -f "$build/vorna-phaser-stereo-ext.lv2/manifest.ttl" ] || [ ! -x "$build/tools/sweep/vorna-sweep" ]; then
    echo "skipped: build the bundle and vorna-sweep first (cmake --build $build)"
    exit 77
fi
if [ -n "${VORNA_EMULATOR:-}" ]; then
    echo "skipped under emulation ($VORNA_EMULATOR): the picture is checked natively"
    exit 77
fi
for flag in avx2 fma; do
    grep -qw "$flag" /proc/cpuinfo 2>/dev/null ||
        { echo "skipped: the committed picture is the AVX2 + FMA kernel's, and this processor lacks $flag"; exit 77; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-demo-picture.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
"$src/scripts/demo" "$build" "$tmp/out" >"$tmp/demo.log" 2>&1 ||
    { cat "$tmp/demo.log"; echo "FAIL: demo failed" >&2; exit 1; }
if ! cmp "$src/docs/demo-spectrogram.png" "$tmp/out/spectrogram.png"; then
    echo "FAIL: docs/demo-spectrogram.png is not what make demo draws now; if the sound changed on purpose, run" >&2
    echo "    make demo && cp demo/out/spectrogram.png docs/demo-spectrogram.png" >&2
    exit 1
fi
echo "docs/demo-spectrogram.png is what make demo draws"
