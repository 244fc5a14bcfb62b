#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Both bundles in Debian's real Ardour, headless: ardour7-lua on the dummy backend
# builds the session of docs/hosts.md (session.lua) and exports it. Then:
#   - Ardour's plugin list holds the phaser (3 audio inputs, 2 outputs), Vorna
#     sweep (0 and 1) and Vorna phaser (2 and 2);
#   - the phased track is, sample for sample, what lv2file renders from the
#     exported input and the exported sweep, after a preroll of silence;
#   - the sweep wraps at each bar line of Ardour's tempo map, through a change
#     from 120 to 90 BPM, within one process cycle.
# Each run has its own configuration and cache folders (Ardour keeps its scan
# results there) and its own LV2_PATH with the plugins' bundles alone.
#   check-ardour.sh BUILD_DIR CHECKER
set -eu
build=$(cd "$1" && pwd)
checker=$2
here=$(cd "$(dirname "$0")" && pwd)
phaser_uri=http://vorna-audio.org/lv2/vorna-phaser-stereo-ext
sweep_uri=http://vorna-audio.org/lv2/vorna-sweep
vorna_uri=http://vorna-audio.org/lv2/vorna-phaser
stereo_phase=90
# shellcheck source=tests/ardour/ardour-run.sh
. "$here/ardour-run.sh"
ardour_setup
run_ardour "$here/session.lua"

# 1. The plugin list, with the audio ports Ardour counts.
for expected in "$phaser_uri 3 2" "$sweep_uri 0 1" "$vorna_uri 2 2"; do
    grep -qxF "plugin $expected" "$run/said" ||
        fail "Ardour's plugin list lacks '$expected'; it holds: $(said plugin | tr '\n' ';')"
done
echo "Ardour lists: $(said plugin | tr '\n' ';')"
[ "$(said pins)" = "0 1 2" ] || fail "the phaser's pins map to $(said pins), not 0 1 2"

# 2. The phased track against lv2file, in Ardour's process cycle, after a preroll
# of silence of whole cycles (the phaser's smoothers step by cycle).
cycle=$(said cycle)
preroll=$((cycle * 96))
"$checker" material "$run/mix.wav" $preroll "$run/material.wav"
lv2file -b "$cycle" -i "$run/material.wav" -o "$run/expected.wav" \
    -c 1:lv2_audio_in_1 -c 2:lv2_audio_in_2 -c 3:lv2_audio_in_3 -p stereo_phase:$stereo_phase \
    "$phaser_uri" >"$run/lv2file.log" 2>&1 || { cat "$run/lv2file.log"; fail "lv2file failed"; }
"$checker" compare "$run/mix.wav" $preroll "$run/expected.wav" ||
    fail "the phased track is not what lv2file renders"

# 3. The sweep's wraps on the bar lines.
# shellcheck disable=SC2046
"$checker" wraps "$run/mix.wav" "$cycle" $(said bar | cut -d' ' -f2) ||
    fail "the sweep does not wrap on Ardour's bar lines"
echo "Ardour hosts both plugins as docs/hosts.md says"
