#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The factory presets in Debian's real Ardour, headless: ardour7-lua on the
# dummy backend (presets.lua) with the plugins' and the preset bundles alone.
#   - Ardour lists every preset lilv reads for the ext phaser, Vorna sweep and
#     Vorna phaser (Vorna sweep CV Ardour does not take: it has a CV port), each
#     as a factory preset;
#   - a new plugin made with a preset's label (ARDOUR.LuaAPI.new_plugin) has
#     that preset loaded, and each control the preset sets holds its value.
# Each run has its own configuration and cache folders (Ardour keeps its scan
# results there).
#   check-ardour-presets.sh BUILD_DIR QUERY
# QUERY is vorna-test-preset-query, which prints what lilv reads.
set -eu
build=$(cd "$1" && pwd)
query=$2
here=$(cd "$(dirname "$0")" && pwd)
phaser_uri=http://vorna-audio.org/lv2/vorna-phaser-stereo-ext
sweep_uri=http://vorna-audio.org/lv2/vorna-sweep
vorna_phaser_uri=http://vorna-audio.org/lv2/vorna-phaser
# One preset of each plugin, loaded by label; each moves controls off the
# defaults (Vorna phaser's, the phaser's and the sweep's).
loads="$phaser_uri Stereo widener
$sweep_uri Free 0.25 Hz
$vorna_phaser_uri Stereo widener"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# shellcheck source=tests/support/skip.sh
. "$here/../support/skip.sh"
needs ardour7-lua
bundles="vorna-phaser-stereo-ext.lv2 vorna-sweep.lv2 vorna-phaser.lv2
vorna-phaser-stereo-ext-presets.lv2 vorna-sweep-presets.lv2 vorna-phaser-presets.lv2"
for bundle in $bundles; do
    [ -f "$build/$bundle/manifest.ttl" ] || fail "$bundle is not built in $build"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorna-ardour-presets.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
mkdir -p "$tmp/lv2" "$tmp/config" "$tmp/cache" "$tmp/home"
for bundle in $bundles; do
    ln -s "$build/$bundle" "$tmp/lv2/"
done
export LV2_PATH="$tmp/lv2"

status=0
env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" \
    VORNA_RUN_DIR="$tmp" VORNA_LOADS="$loads" VORNA_ARDOUR_KIT="$here/kit.lua" \
    timeout 120 ardour7-lua "$here/presets.lua" >"$tmp/ardour.log" 2>&1 </dev/null || status=$?
if [ "$status" -ne 0 ]; then
    grep -v -e '^lilv_world_load' -e '^error: failed to open file' "$tmp/ardour.log" | sed 's/^/    /'
    [ "$status" -eq 124 ] && fail "ardour7-lua did not finish within 120 s"
    fail "ardour7-lua failed (status $status)"
fi
sed -n 's/^vorna: //p' "$tmp/ardour.log" >"$tmp/said"

# 1. Each plugin's presets, as "URI (label)" lines, and each a factory one.
for uri in $phaser_uri $sweep_uri $vorna_phaser_uri; do
    "$query" list "$uri" >"$tmp/expected" 2>"$tmp/query.log" || { cat "$tmp/query.log"; fail "lilv reads no presets of $uri"; }
    awk -v uri="$uri" '$1 == "preset" && $2 == uri {
        label = $5; for (i = 6; i <= NF; i++) label = label " " $i; print $4 " (" label ")" }' "$tmp/said" |
        sort >"$tmp/listed"
    { [ -s "$tmp/expected" ] && cmp -s "$tmp/listed" "$tmp/expected"; } || fail "Ardour lists for $uri:
$(cat "$tmp/listed")
where lilv reads:
$(cat "$tmp/expected")"
    user=$(awk -v uri="$uri" '$1 == "preset" && $2 == uri && $3 != "factory"' "$tmp/said")
    [ -z "$user" ] || fail "Ardour takes these for user presets: $user"
    echo "Ardour lists the $(wc -l <"$tmp/expected") presets of $uri, all as factory presets"
done

# 2. Each preset loaded by label: the one of that label, every value it sets.
while read -r uri label; do
    want=$("$query" list "$uri" | sed -n "s| ($label)\$||p")
    [ -n "$want" ] || fail "lilv has no preset '$label' for $uri"
    got=$(awk -v uri="$uri" '$1 == "loaded" && $2 == uri { print $3 }' "$tmp/said")
    [ "$got" = "$want" ] || fail "a new $uri made with '$label' has the preset '$got' loaded, not $want"
    "$query" values "$want" >"$tmp/values"
    awk -v uri="$uri" '$1 == "value" && $2 == uri { print $3, $4 }' "$tmp/said" >"$tmp/ardour-values"
    awk 'NR == FNR { value[$1] = $2; next }
        { if (!($1 in value)) { print $2 ": no such control in Ardour"; bad = 1; next }
          d = value[$1] - $3; if (d < 0) d = -d
          if (d > 1e-6) { print $2 ": " value[$1] " in Ardour, " $3 " in the preset"; bad = 1 } }
        END { exit bad }' "$tmp/ardour-values" "$tmp/values" ||
        fail "a new $uri made with '$label' does not hold the preset's values"
    echo "Ardour loads '$label' on a new $uri: $(awk '{ printf "%s %s  ", $2, $3 }' "$tmp/values")"
done <<EOF
$loads
EOF
echo "Ardour lists and loads the factory presets"
