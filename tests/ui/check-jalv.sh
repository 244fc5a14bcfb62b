#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# jalv.gtk3, a real host, opens each plugin's UI through suil's X11-in-GTK3
# wrapper, in a private JACK server (tests/jack/jalv-under-jack.sh) and the X
# server run.sh started. A screenshot of jalv's window must show our UI, not
# jalv's generic sliders: the UI's own window sits inside it, and what jalv
# shows there is what the test host shows for the UI at the ports' defaults
# (compare-inner.py: at least the given share of its pixels within a few
# shades). Each case is PLUGIN_URI=SHARE; SHARE is below 1 where the running
# plugin's outputs (a sweep's position) move part of the picture.
#   check-jalv.sh SOURCE_DIR TMP_DIR HOST GRAB LV2_PATH CASE...
set -eu
src=$1
shift
xtmp=$1
host=$2
grab=$3
LV2_PATH=$4
export LV2_PATH
shift 4

# shellcheck source=tests/jack/jalv-under-jack.sh
. "$src/tests/jack/jalv-under-jack.sh"
rate=48000
period=256
jack_test_setup jalv.gtk3
start_server || skip "JACK cannot start here: jackd -d dummy did not come up within 10 s (its log above)"
export JACK_DEFAULT_SERVER="$server"
# GTK's accessibility bus is no part of this.
export NO_AT_BRIDGE=1

for case in "$@"; do
    plugin=${case%=*}
    share=${case##*=}
    "$host" "$plugin" defaults "idle 20" size "shot $tmp/host.png" >"$tmp/host.log" ||
        fail "$plugin: the test host could not show the UI: $(cat "$tmp/host.log")"
    name=$(sed -n 's/^plugin //p' "$tmp/host.log")
    size=$(sed -n 's/^size \([0-9]*\) \([0-9]*\)$/\1x\2/p' "$tmp/host.log")
    timeout 60 jalv.gtk3 "$plugin" >"$tmp/jalv.log" 2>&1 &
    jalv=$!
    pids="$pids $jalv"
    # Until jalv's window holds a window of the UI's size, then a moment for
    # the UI to draw itself.
    tries=0
    until "$grab" "$name" "$tmp/jalv.png" "$size" >"$tmp/grab.log" 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$jalv" 2>/dev/null; then
            sed 's/^/    /' "$tmp/grab.log" "$tmp/jalv.log"
            fail "$plugin: jalv.gtk3 showed no window '$name' holding a $size UI within 20 s"
        fi
        sleep 0.2
    done
    sleep 1
    "$grab" "$name" "$tmp/jalv.png" "$size" >"$tmp/grab.log" || fail "$plugin: jalv's window went away"
    at=$(sed -n 's/^inner [0-9x]* at //p' "$tmp/grab.log")
    "$python" -B "$src/tests/ui/compare-inner.py" "$tmp/jalv.png" "${at%,*}" "${at#*,}" "$tmp/host.png" "$share" ||
        { sed 's/^/    /' "$tmp/jalv.log"; fail "$plugin: jalv.gtk3 does not show our UI"; }
    cp "$tmp/jalv.png" "$xtmp/jalv-$(echo "$name" | tr -c 'A-Za-z0-9\n' -).png"
    kill "$jalv" 2>/dev/null || true
    wait "$jalv" 2>/dev/null || true
done
echo "jalv.gtk3 shows each UI"
