#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The factory presets in jalv, as users of small Linux boxes load them: the
# console jalv runs the phaser under a private JACK server (jalv-under-jack.sh)
# with every control set away from one preset's value, and
# jalv-presets-console.sh types `presets`, which must list what lilv reads from
# the preset bundle, and `preset URI`, after which every control must hold the
# preset's value.
#   check-jalv-presets.sh BUILD_DIR QUERY
# QUERY is vorna-test-preset-query, which prints what lilv reads.
set -eu
build=$(cd "$1" && pwd)
query=$2
here=$(cd "$(dirname "$0")" && pwd)
uri=http://vorna-audio.org/lv2/vorna-phaser-stereo-ext
preset=http://vorna-audio.org/lv2/presets/phaser-08-gentle-pad
rate=48000
period=256
attempts=1

# shellcheck source=tests/jack/jalv-under-jack.sh
. "$here/jalv-under-jack.sh"
jack_test_setup
for bundle in vorna-phaser-stereo-ext.lv2 vorna-phaser-stereo-ext-presets.lv2; do
    [ -f "$build/$bundle/manifest.ttl" ] || fail "$bundle is not built in $build"
done
mkdir "$tmp/lv2"
ln -s "$build/vorna-phaser-stereo-ext.lv2" "$build/vorna-phaser-stereo-ext-presets.lv2" "$tmp/lv2/"
export LV2_PATH="$tmp/lv2"

"$query" list "$uri" >"$tmp/presets.expected" 2>"$tmp/query.log" || { cat "$tmp/query.log"; fail "lilv reads no presets"; }
[ -s "$tmp/presets.expected" ] || fail "lilv finds no preset of the phaser"
"$query" values "$preset" 2>"$tmp/query.log" | awk '{ print $2, $3 }' >"$tmp/values.expected"
[ -s "$tmp/values.expected" ] || { cat "$tmp/query.log"; fail "lilv reads no values of $preset"; }
# Each control away from the preset's value, so that the load moves every one.
cat >"$tmp/values.start" <<EOF2
color 0
feedback_depth 10
feedback_hpf_cutoff 2000
mix 80
stereo_phase -90
EOF2

jalv_args="$(awk '{ printf "-c %s=%s ", $1, $2 }' "$tmp/values.start")$uri"
run_with_jalv "jalv does not list or load the presets as lilv reads them" \
    "$here/jalv-presets-console.sh" "$tmp" "$preset"
echo "jalv lists the phaser's presets and loads one"
