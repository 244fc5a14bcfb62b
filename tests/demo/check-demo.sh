#!/bin/sh
# Runs the demo twice into temporary folders and checks what a user gets: the
# files are there, the output is the plugin's work (not the input, not silence,
# not blown up), and the second run gives the same bytes.
#   check-demo.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$2

if [ ! -f "$build/vorna-phaser-stereo-ext.lv2/manifest.ttl" ] || [ ! -x "$build/tools/sweep/vorna-sweep" ]; then
    echo "skipped: build the bundle and vorna-sweep first (cmake --build $build)"
    exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-demo-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$src/scripts/demo" "$build" "$tmp/a" >"$tmp/a.log" 2>&1 || { cat "$tmp/a.log"; fail "demo failed"; }
cat "$tmp/a.log"
grep -q '^\[5/5\]' "$tmp/a.log" || fail "no progress line for the last step"
grep -q "$tmp/a" "$tmp/a.log" || fail "the demo does not say where the files are"

for f in input.wav sweep.wav output.wav spectrogram.png; do
    [ -s "$tmp/a/$f" ] || fail "$f missing or empty"
done
[ "$(head -c 8 "$tmp/a/spectrogram.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "spectrogram.png is not a PNG"

# Same shape in and out: two channels, same rate and length.
for q in c r s; do
    i=$(soxi -V1 -$q "$tmp/a/input.wav")
    o=$(soxi -V1 -$q "$tmp/a/output.wav")
    [ "$i" = "$o" ] || fail "soxi -$q: input $i, output $o"
done
[ "$(soxi -V1 -c "$tmp/a/output.wav")" = 2 ] || fail "output is not stereo"
[ "$(soxi -V1 -s "$tmp/a/sweep.wav")" = "$(soxi -V1 -s "$tmp/a/input.wav")" ] ||
    fail "sweep and input differ in length"

rms() { sox -V1 "$@" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'; }
peak() { sox -V1 "$@" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }'; }
in_rms=$(rms "$tmp/a/input.wav")
out_rms=$(rms "$tmp/a/output.wav")
diff_rms=$(rms -m -v 1 "$tmp/a/input.wav" -v -1 "$tmp/a/output.wav")
out_peak=$(peak "$tmp/a/output.wav")
echo "input rms $in_rms, output rms $out_rms, difference rms $diff_rms, output peak $out_peak"
awk -v i="$in_rms" -v o="$out_rms" -v d="$diff_rms" -v p="$out_peak" 'BEGIN {
    if (!(o > 0.3 * i && o < 3 * i)) { print "FAIL: output level far from the input level"; exit 1 }
    if (!(d > 0.1 * i)) { print "FAIL: output hardly differs from the input"; exit 1 }
    if (!(p < 2)) { print "FAIL: output peak above 2"; exit 1 }
}' || exit 1

"$src/scripts/demo" "$build" "$tmp/b" >"$tmp/b.log" 2>&1 || { cat "$tmp/b.log"; fail "second demo run failed"; }
for f in input.wav sweep.wav output.wav spectrogram.png; do
    cmp "$tmp/a/$f" "$tmp/b/$f" || fail "$f differs between two runs"
done
echo "demo files complete, processed, and the same on a second run"
