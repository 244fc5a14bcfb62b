#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The bundle in jalv, as users of small Linux boxes host it: the console jalv
# under a private JACK server (jalv-under-jack.sh), and vorna-test-jack-player,
# which checks jalv's ports, plays stereo noise and a sweep into them and
# compares what comes back with lv2file's output for the same material.
#   check-jalv.sh BUILD_DIR PLAYER
set -eu
build=$(cd "$1" && pwd)
player=$2
uri=http://vorna-audio.org/lv2/vorna-phaser-stereo-ext
client="Vorna phaser stereo ext"
rate=48000
period=256
preroll=$((2 * rate)) # a whole number of periods, so both hosts' blocks line up
stereo_phase=90
attempts=3

# shellcheck source=tests/jack/jalv-under-jack.sh
. "$(dirname "$0")/jalv-under-jack.sh"
jack_test_setup lv2file sox
[ -x "$build/tools/sweep/vorna-sweep" ] || fail "vorna-sweep is not built in $build"

# The material: 2 s of seeded stereo pink noise and a 1 Hz sweep, as three
# channels; lv2file gets the same after a preroll of silence.
sox -V1 -R -D -n -r $rate -c 2 -e float -b 32 "$tmp/noise.wav" synth 2 pinknoise gain -6
"$build/tools/sweep/vorna-sweep" --shape ramp-up --rate 1 --length 2 --sample-rate $rate "$tmp/sweep.wav"
sox -V1 -D -M "$tmp/noise.wav" "$tmp/sweep.wav" -e float -b 32 "$tmp/material.wav"
sox -V1 -D "$tmp/material.wav" -e float -b 32 "$tmp/preroll.wav" pad ${preroll}s 0
mkdir "$tmp/lv2"
ln -s "$build/vorna-phaser-stereo-ext.lv2" "$tmp/lv2/"
export LV2_PATH="$tmp/lv2"
lv2file -b $period -i "$tmp/preroll.wav" -o "$tmp/expected.wav" \
    -c 1:lv2_audio_in_1 -c 2:lv2_audio_in_2 -c 3:lv2_audio_in_3 -p stereo_phase:$stereo_phase \
    "$uri" >"$tmp/lv2file.log" 2>&1 || { cat "$tmp/lv2file.log"; fail "lv2file failed"; }

jalv_args="-c stereo_phase=$stereo_phase $uri"
run_with_jalv "jalv's output is not lv2file's" \
    "$player" "$client" "$tmp/material.wav" "$tmp/expected.wav" $preroll
echo "jalv under JACK gives lv2file's output, one period late"
