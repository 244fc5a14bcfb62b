#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Vorna phaser in jalv against the modular route it stands for: under a private
# JACK server (jalv-under-jack.sh) three console jalvs run Vorna phaser, the
# ext phaser and Vorna sweep, with the same settings, and vorna-test-jack-pair
# wires the sweep into the ext phaser's third input, plays one noise into both
# phasers while JACK's transport rolls from frame 0 and then stops, and
# records them. For each row of the table:
#   - Vorna phaser's output is, sample for sample, the ext phaser's: it takes
#     what jalv passes of JACK's transport as Vorna sweep does;
#   - Vorna sweep wraps where that transport puts the starts of its cycles, and
#     nowhere else while the transport stands still.
#   check-jalv-vorna.sh BUILD_DIR PAIR WAV_CHECK
# WAV_CHECK is vorna-test-ardour-check, which compares the files as it compares
# Ardour's exports.
set -eu
build=$(cd "$1" && pwd)
pair=$2
wav_check=$3
vorna_uri=http://vorna-audio.org/lv2/vorna-phaser
phaser_uri=http://vorna-audio.org/lv2/vorna-phaser-stereo-ext
sweep_uri=http://vorna-audio.org/lv2/vorna-sweep
rate=48000
period=256
attempts=3

# shellcheck source=tests/jack/jalv-under-jack.sh
. "$(dirname "$0")/jalv-under-jack.sh"
# shellcheck disable=SC2119 # no tools beyond those jalv-under-jack.sh needs
jack_test_setup
mkdir "$tmp/lv2"
for bundle in vorna-phaser.lv2 vorna-phaser-stereo-ext.lv2 vorna-sweep.lv2; do
    [ -f "$build/$bundle/manifest.ttl" ] || fail "$bundle is not built in $build"
    ln -s "$build/$bundle" "$tmp/lv2/"
done
export LV2_PATH="$tmp/lv2"

# The transport (vorna-test-jack-pair's mode), the controls of both routes,
# and the frames where the sweep starts a cycle until the stop at 7.5 s.
#   master: bar, beat and tempo; the default cycle of 4 beats on the bar lines
#           at 120 BPM, then 90 BPM from bar 3 (4 s)
#   frame:  the frame alone, so 120 BPM, the sweep's tempo until told another;
#           a cycle of 2 beats is 1 s
runs="master|stereo_phase=90 mix=70|96000 192000 320000
frame|beats=2 shape=0 color=0 feedback_depth=50 stereo_phase=-45|48000 96000 144000 192000 240000 288000 336000"

newline='
'
IFS=$newline
for row in $runs; do
    unset IFS
    mode=${row%%|*}
    rest=${row#*|}
    controls=${rest%%|*}
    wraps=${rest#*|}
    # Vorna phaser takes every control; the ext phaser its own, Vorna sweep the rest.
    vorna="" phaser="" sweep=""
    for control in $controls; do
        vorna="$vorna -c $control"
        case ${control%%=*} in
        shape | sync | beats | rate | phase | centre | depth) sweep="$sweep -c $control" ;;
        *) phaser="$phaser -c $control" ;;
        esac
    done
    jalv_args="$vorna $vorna_uri;$phaser $phaser_uri;$sweep $sweep_uri"
    run_with_jalv "Vorna phaser and the ext phaser fed by Vorna sweep could not be recorded ($mode)" \
        "$pair" "$mode" "$tmp/vorna.wav" "$tmp/ext.wav"
    "$wav_check" compare "$tmp/vorna.wav" 0 "$tmp/ext.wav" ||
        fail "Vorna phaser in jalv is not the ext phaser fed by Vorna sweep ($mode: $controls)"
    # shellcheck disable=SC2086 # the frames, one word each
    "$wav_check" wraps "$tmp/vorna.wav" "$period" $wraps ||
        fail "Vorna sweep in jalv does not follow JACK's transport ($mode: $controls)"
    echo "$mode ($controls): Vorna phaser in jalv is the ext phaser fed by Vorna sweep"
done
