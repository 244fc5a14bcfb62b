#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The factory presets in jalv, as users of small Linux boxes load them: for
# each plugin below, the console jalv runs it under a private JACK server
# (jalv-under-jack.sh) with every control set away from one preset's value,
# and jalv-presets-console.sh types `presets`, which must list what lilv reads
# from the plugin's preset bundle, and `preset URI`, after which every control
# must hold the preset's value.
#   check-jalv-presets.sh BUILD_DIR QUERY
# QUERY is vorna-test-preset-query, which prints what lilv reads.
set -eu
build=$(cd "$1" && pwd)
query=$2
here=$(cd "$(dirname "$0")" && pwd)
rate=48000
period=256
# A server that refused jalv's client (now and then while others start beside
# it) is no fault of the presets: such a run goes again.
attempts=3
# Each control away from the presets' values below, so that the load moves
# every one: the phaser's, then the sweep's.
phaser_start="color=0 feedback_depth=10 feedback_hpf_cutoff=2000 mix=80 stereo_phase=-90"
sweep_start="shape=2 sync=1 beats=3 rate=2 phase=90 centre=30 depth=60"

# shellcheck source=tests/jack/jalv-under-jack.sh
. "$here/jalv-under-jack.sh"
# shellcheck disable=SC2119 # no tools beyond those jalv-under-jack.sh needs
jack_test_setup

# check_presets URI "BUNDLE..." PRESET_URI SYMBOL=VALUE...: the plugin with its
# bundles alone, started with the controls given.
check_presets() {
    uri=$1 bundles=$2 preset=$3
    shift 3
    rm -rf "$tmp/lv2"
    mkdir "$tmp/lv2"
    for bundle in $bundles; do
        [ -f "$build/$bundle/manifest.ttl" ] || fail "$bundle is not built in $build"
        ln -s "$build/$bundle" "$tmp/lv2/"
    done
    export LV2_PATH="$tmp/lv2"

    "$query" list "$uri" >"$tmp/presets.expected" 2>"$tmp/query.log" || { cat "$tmp/query.log"; fail "lilv reads no presets of $uri"; }
    [ -s "$tmp/presets.expected" ] || fail "lilv finds no preset of $uri"
    "$query" values "$preset" 2>"$tmp/query.log" | awk '{ print $2, $3 }' >"$tmp/values.expected"
    [ -s "$tmp/values.expected" ] || { cat "$tmp/query.log"; fail "lilv reads no values of $preset"; }
    printf '%s\n' "$@" | tr '=' ' ' >"$tmp/values.start"

    jalv_args="$(printf -- '-c %s ' "$@")$uri"
    run_with_jalv "jalv does not list or load the presets of $uri as lilv reads them" \
        "$here/jalv-presets-console.sh" "$tmp" "$preset"
    echo "jalv lists the presets of $uri and loads one"
}

# shellcheck disable=SC2086 # the start values are words without spaces
check_presets http://vorna-audio.org/lv2/vorna-phaser-stereo-ext \
    "vorna-phaser-stereo-ext.lv2 vorna-phaser-stereo-ext-presets.lv2" \
    http://vorna-audio.org/lv2/presets/phaser-12-gentle-pad $phaser_start
# shellcheck disable=SC2086
check_presets http://vorna-audio.org/lv2/vorna-phaser \
    "vorna-phaser.lv2 vorna-phaser-presets.lv2" \
    http://vorna-audio.org/lv2/presets/vorna-phaser-13-gentle-pad $phaser_start $sweep_start
