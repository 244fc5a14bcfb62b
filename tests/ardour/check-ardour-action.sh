#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The Ardour action script "Vorna phaser with tempo sweep" as a user gets it:
# make install-user into a home of the run's own, then Debian's Ardour headless
# (action.lua) runs the installed copy on two stereo tracks, saves, reopens and
# exports. Then:
#   - Ardour scans the folder it was installed in;
#   - one bus with Vorna sweep and no outputs, so out of the master even after
#     Ardour's auto-connect has run (the test waits for it), feeds both phasers through a
#     sidechain each (pin 3 on it, a send at unity gain), and so it stays
#     through a second run, a save and a reopen and a third run;
#   - each phased track is, sample for sample, what lv2file renders from the
#     exported input and sweep, so both notches move in lockstep with the one
#     sweep, which wraps on Ardour's bar lines.
#   check-ardour-action.sh SOURCE_DIR BUILD_DIR CHECKER
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
checker=$3
here=$(cd "$(dirname "$0")" && pwd)
phaser_uri=http://vorna-audio.org/lv2/vorna-phaser-stereo-ext

# shellcheck source=tests/ardour/ardour-run.sh
. "$here/ardour-run.sh"
ardour_setup

prepare_run() {
    install_user "$1"
    [ -x "$1/home/.local/bin/vorna-sweep" ] || fail "make install-user puts no vorna-sweep into ~/.local/bin"
    # A DSP script beside it, which the Lua API can look up by name.
    cat >"$1/config/ardour7/scripts/vorna_scan_probe.lua" <<'PROBE'
ardour { ["type"] = "dsp", name = "Vorna scan probe", description = "test probe" }
function dsp_ioconfig () return { { audio_in = 1, audio_out = 1 } } end
function dsp_run (ins, outs, n_samples) end
PROBE
}
run_ardour "$here/action.lua" VORNA_STAGE=build
built=$run
run_ardour "$here/action.lua" VORNA_STAGE=reopen VORNA_SESSION="$built/session" \
    VORNA_LENGTH="$(sed -n 's/^length //p' "$built/said")"
reopened=$run
# Vorna sweep alone where Ardour looks.
mkdir "$tmp/sweep-only"
ln -s "$build/vorna-sweep.lv2" "$tmp/sweep-only/"
run_ardour "$here/action.lua" VORNA_STAGE=missing LV2_PATH="$tmp/sweep-only"
missing=$run
run=$reopened
cat "$built/said" "$reopened/said" "$missing/said" >"$tmp/said"
said() { sed -n "s/^$1 //p" "$tmp/said"; }

# 1. The script found, installed where Ardour scans, and what it built.
want() {
    got=$(said "$1")
    [ "$got" = "$2" ] || fail "$3: got '$got', want '$2'"
}
want action "EditorAction Vorna phaser with tempo sweep" "the script's descriptor"
want scanned yes "Ardour does not scan ~/.config/ardour7/scripts, where make install-user puts the script"
want "run first" "1 0 0 Vorna sweep" "the first run, on A (added, fed, kept, bus)"
want "run second" "1 0 1 Vorna sweep" "the second run, on A and B"
want a_unchanged yes "the second run changed A, which had the setup already"
want "run own" "0 1 0 Vorna sweep" "the run on C, which had a phaser of its own"
want c "1 2 no-dry fed" "track C: phasers, pin 3, its earlier sidechain source, fed from the bus"
want auto_connected yes "Ardour's auto-connect did not connect a bus added after the script's within 10 s"
for when in built reopened; do
    want "$when buses" 1 "routes with Vorna sweep ($when)"
    # No outputs: nothing that Ardour's auto-connect can reach, in any order.
    want "$when bus_output" "unconnected bus 1 0" "the sweep bus: output, kind, inputs, outputs ($when)"
    for track in A B; do
        # one phaser; pins 1, 2 on the track, 3 on the sidechain; one send, unity gain
        want "$when track $track" "1 0 1 2 1 1.000" "track $track: phasers, pins, feeding sends, gain ($when)"
    done
done
want "run reopened" "0 0 2 Vorna sweep" "the third run, after the reopen"
want "run missing" "0 0 0 none" "the run without the phaser installed (added, fed, kept, bus)"
# master, monitor-less: the master and track A
want missing_routes 2 "the routes after the run without the phaser installed"
grep -q "Vorna phaser with tempo sweep: Vorna phaser stereo ext (http://vorna-audio.org/lv2/vorna-phaser-stereo-ext) is not installed, or Ardour has not scanned it: nothing done" "$missing/ardour.log" ||
    fail "the run without the phaser installed does not say so"
want old_bus unconnected "the third run left a bus of an earlier version playing into the master"
want ab_unchanged yes "the third run changed A or B"
# A, B, C and the test's own tap; C's goes with C's phaser.
want sends "4 3" "the bus's sends before and after C's phaser was deleted (reopened)"
echo "the script: one sweep bus, out of the master, feeds both phasers; kept through a save, a reopen and two more runs"

# 2. Both tracks against one lv2file render of the exported input and sweep.
cycle=$(said cycle)
preroll=$((cycle * 96))
"$checker" pick "$run/mix.wav" "$run/a.wav" 1 2 5 6 7
"$checker" pick "$run/mix.wav" "$run/b.wav" 3 4 5 6 7
"$checker" material "$run/a.wav" $preroll "$run/material.wav"
lv2file -b "$cycle" -i "$run/material.wav" -o "$run/expected.wav" \
    -c 1:lv2_audio_in_1 -c 2:lv2_audio_in_2 -c 3:lv2_audio_in_3 \
    "$phaser_uri" >"$run/lv2file.log" 2>&1 || { cat "$run/lv2file.log"; fail "lv2file failed"; }
for track in a b; do
    "$checker" compare "$run/$track.wav" $preroll "$run/expected.wav" ||
        fail "track $track is not what lv2file renders with the bus's sweep"
done
# shellcheck disable=SC2046
"$checker" wraps "$run/a.wav" "$cycle" $(said bar | cut -d' ' -f2) ||
    fail "the sweep does not wrap on Ardour's bar lines"
echo "the script's two phasers move in lockstep with the one sweep, as lv2file renders them"
