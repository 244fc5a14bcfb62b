#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Checks what a user gets from the demo that run-demo.sh ran: the files are
# there, and the output is the plugin's work (not the input, not silence, not
# blown up). That the same build draws the same picture, check-picture.sh shows.
#   check-demo.sh DEMO_DIR
set -eu
dir=$1

# shellcheck source=tests/support/skip.sh
. "$(dirname "$0")/../support/skip.sh"
[ -f "$dir.log" ] || skip "the demo did not run (see demo.run)"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

grep -q '^\[6/6\]' "$dir.log" || fail "no progress line for the last step"
grep -q "$dir" "$dir.log" || fail "the demo does not say where the files are"

for f in input.wav sweep.wav output.wav spectrogram.png before-after.ogg; do
    [ -s "$dir/$f" ] || fail "$f missing or empty"
done
[ "$(head -c 8 "$dir/spectrogram.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "spectrogram.png is not a PNG"

# Same shape in and out: two channels, same rate and length.
for q in c r s; do
    i=$(soxi -V1 -$q "$dir/input.wav")
    o=$(soxi -V1 -$q "$dir/output.wav")
    [ "$i" = "$o" ] || fail "soxi -$q: input $i, output $o"
done
[ "$(soxi -V1 -c "$dir/output.wav")" = 2 ] || fail "output is not stereo"
[ "$(soxi -V1 -s "$dir/sweep.wav")" = "$(soxi -V1 -s "$dir/input.wav")" ] ||
    fail "sweep and input differ in length"

rms() { sox -V1 "$@" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'; }
peak() { sox -V1 "$@" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }'; }
in_rms=$(rms "$dir/input.wav")
out_rms=$(rms "$dir/output.wav")
diff_rms=$(rms -m -v 1 "$dir/input.wav" -v -1 "$dir/output.wav")
out_peak=$(peak "$dir/output.wav")
echo "input rms $in_rms, output rms $out_rms, difference rms $diff_rms, output peak $out_peak"
awk -v i="$in_rms" -v o="$out_rms" -v d="$diff_rms" -v p="$out_peak" 'BEGIN {
    if (!(o > 0.3 * i && o < 3 * i)) { print "FAIL: output level far from the input level"; exit 1 }
    if (!(d > 0.1 * i)) { print "FAIL: output hardly differs from the input"; exit 1 }
    if (!(p < 2)) { print "FAIL: output peak above 2"; exit 1 }
}' || exit 1

# The clip: 3 s before, a quarter second of silence, 8 s after (two sweep
# cycles), small enough to commit beside the picture; and the committed copy
# too.
for clip in "$dir/before-after.ogg" "$(dirname "$0")/../../docs/demo-before-after.ogg"; do
    [ "$(soxi -V1 -s "$clip")" = "$(($(soxi -V1 -r "$dir/input.wav") * 45 / 4))" ] ||
        fail "$clip is not 11.25 s long"
    [ "$(wc -c <"$clip")" -lt 300000 ] || fail "$clip is 300 KB or more"
done
echo "demo files complete and processed"
