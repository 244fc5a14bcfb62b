#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Vorna phaser in Debian's Ardour against the modular route it stands for: the
# plugins and the action script installed by make install-user, then Debian's
# Ardour headless (the stage vorna of action.lua) plays one noise region
# through a tempo change from 120 to 90 BPM on two tracks, one with Vorna
# phaser, the other with the ext phaser that the action script feeds from its
# sweep bus, both with the same settings, and exports them. Then:
#   - the Vorna phaser track is, sample for sample, the ext phaser's track: it
#     takes Ardour's transport as the bus's Vorna sweep does;
#   - the bus's sweep wraps on Ardour's bar lines, so the two follow the tempo
#     map and its change.
#   check-ardour-vorna.sh SOURCE_DIR BUILD_DIR CHECKER
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
checker=$3
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=tests/ardour/ardour-run.sh
. "$here/ardour-run.sh"
ardour_setup
prepare_run() { install_user "$1"; }
run_ardour "$here/action.lua" VORNA_STAGE=vorna

want() {
    got=$(said "$1")
    [ "$got" = "$2" ] || fail "$3: got '$got', want '$2'"
}
want "run ext" "1 0 0 Vorna sweep" "the action on Ext (added, fed, kept, bus)"
want ext_phaser http://vorna-audio.org/lv2/vorna-phaser-stereo-ext "the plugin the action put on Ext"
want controls "http://vorna-audio.org/lv2/vorna-phaser 70.0 90.0
http://vorna-audio.org/lv2/vorna-phaser-stereo-ext 70.0 90.0" "mix and stereo phase as the phasers hold them"
want auto_connected yes "Ardour's auto-connect did not connect a bus added after the script's within 10 s"

# The five-channel view of each track (its output, Dry, the sweep): Vorna's
# against Ext's output, and the sweep's wraps.
cycle=$(said cycle)
"$checker" pick "$run/mix.wav" "$run/vorna.wav" 1 2 3 4 5
"$checker" pick "$run/mix.wav" "$run/ext.wav" 6 7
"$checker" compare "$run/vorna.wav" 0 "$run/ext.wav" ||
    fail "the Vorna phaser track is not the track of the ext phaser fed by the action script's bus"
# shellcheck disable=SC2046
"$checker" wraps "$run/vorna.wav" "$cycle" $(said bar | cut -d' ' -f2) ||
    fail "the sweep bus does not wrap on Ardour's bar lines"
echo "Vorna phaser in Ardour is, sample for sample, the ext phaser fed by the action script's sweep bus"
