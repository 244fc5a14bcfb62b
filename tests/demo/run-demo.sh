#!/bin/sh
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Runs the demo once for the demo checks, into OUT_DIR with its output in
# OUT_DIR.log; check-demo.sh and check-picture.sh read what it left there.
#   run-demo.sh SOURCE_DIR BUILD_DIR OUT_DIR
set -eu
src=$1
build=$2
out=$3

# shellcheck source=tests/support/skip.sh
. "$src/tests/support/skip.sh"
rm -rf "$out" "$out.log"
if [ ! -f "$build/vorna-phaser-stereo-ext.lv2/manifest.ttl" ] || [ ! -x "$build/tools/sweep/vorna-sweep" ]; then
    skip "build the bundle and vorna-sweep first (cmake --build $build)"
fi
needs sox lv2file
"$src/scripts/demo" "$build" "$out" >"$out.log" 2>&1 || { cat "$out.log"; echo "FAIL: demo failed" >&2; exit 1; }
cat "$out.log"
