#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Hosts restore a plugin's controls by port symbol: a session saved with Vorna
# sweep 4.0, opened in Debian's Ardour 7.3 (ardour7-lua, headless) with this
# build's Vorna sweep, keeps the values it was saved with, and the controls that
# 4.0 did not have start at their defaults, which leave the sweep as 4.0 made it.
# The saved state (fixtures/vorna-sweep-4.0.xml) is the plugin's element of a
# session that Ardour 7.3 wrote with 4.0: Shape Triangle, Sync Free, 8 beats per
# cycle, Rate 2 Hz, Phase offset 90.
#   old-session.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# shellcheck source=tests/support/skip.sh
. "$here/../support/skip.sh"
needs ardour7-lua
[ -f "$build/vorna-sweep.lv2/manifest.ttl" ] || fail "vorna-sweep.lv2 is not built in $build"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-ardour-old.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
mkdir "$tmp/lv2"
ln -s "$build/vorna-sweep.lv2" "$tmp/lv2/"

mkdir -p "$tmp/config" "$tmp/cache" "$tmp/home"
status=0
env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" \
    LV2_PATH="$tmp/lv2" VORNA_RUN_DIR="$tmp" VORNA_FIXTURE="$here/fixtures/vorna-sweep-4.0.xml" \
    VORNA_ARDOUR_KIT="$here/kit.lua" \
    timeout 120 ardour7-lua "$here/old-session.lua" >"$tmp/ardour.log" 2>&1 </dev/null || status=$?
if [ "$status" -ne 0 ]; then
    grep -v -e '^lilv_world_load' -e '^error: failed to open file' "$tmp/ardour.log" | sed 's/^/    /'
    [ "$status" -eq 124 ] && fail "ardour7-lua did not finish within 120 s"
    fail "ardour7-lua failed (status $status)"
fi
said=$(sed -n 's/^vorna: //p' "$tmp/ardour.log")
printf '%s\n' "$said"

# Port index, value and name of every control, the saved ones first.
expected="plugin http://vorna-audio.org/lv2/vorna-sweep
control 2 2.0 Shape
control 3 1.0 Sync
control 4 8.0 Beats per cycle
control 5 2.0 Rate
control 6 90.0 Phase offset
control 7 50.0 Centre
control 8 100.0 Depth"
[ "$said" = "$expected" ] || fail "the session opened with other controls than it was saved with; expected:
$expected"
echo "the 4.0 session opens with its values, Centre and Depth at their defaults"
